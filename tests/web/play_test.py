"""Keys typed into the page play the game: Esc in the start-up half second
ends it at once; in a game, the options change (three players), a match
starts, the bottom bat moves on Left, and Esc in the rally ends the game
with a farewell on the text screen. The recording the page made of that
game verifies natively (zelko-replay --verify) and shows the three players.
Usage: play_test.py BUILD"""

import base64
import os
import re
import subprocess
import sys
import tempfile
import time

import web_lib as web

build = os.path.abspath(sys.argv[1])
site = web.require_site(build)

FAREWELLS = ["May the Zelk be with you.", "Thank you for playing this game.",
             "Only losers quit in the middle of the action.", "You will be back!", "You just played ZELKO.",
             "We hope you had a lot of fun.", "If I was you I would not quit.. but I am not."]

# Where the options screen shows the number of players (a digit, 7 x 7).
PLAYERS_DIGIT = (165, 102, 7, 7)
# The bottom bat's middle row; it stands in the middle of it at the serve.
BAT_ROW = 197


def region(frame, area):
    x, y, w, h = area
    vram = bytes.fromhex(frame["vram"])
    return b"".join(vram[(y + r) * 320 + x:(y + r) * 320 + x + w] for r in range(h))


def shown(browser):
    return browser.run_async(web.SHOWN_FRAME)


def wait_for_change(browser, area, before, what):
    deadline = time.time() + 20
    while time.time() < deadline:
        frame = shown(browser)
        if region(frame, area) != before:
            return frame
        time.sleep(0.1)
    web.fail("waited 20 s for " + what)


def bat_middle(vram, colour):
    columns = [x for x in range(8, 200) if vram[BAT_ROW * 320 + x] == colour]
    return sum(columns) / len(columns) if columns else None


def farewell_shown(browser):
    lines = browser.text_screen().split("\n")
    return len(lines) == 3 and lines[0] == "ZELKO 1.00" and lines[1] in FAREWELLS and lines[2] == ""


# Esc while the banner shows: the game ends before any picture.
with web.page(site) as browser:
    browser.wait_for(web.GAME_STARTED, "the game to start")
    browser.keys("esc")
    browser.wait_for(web.PROGRAM_ENDED, "Esc to end the game in its start-up")
    if browser.run(web.IN_GRAPHICS) or browser.run("return Module.stats().drawn") != 0:
        web.fail("Esc in the start-up showed a picture first")
    if not farewell_shown(browser):
        web.fail("Esc in the start-up: the text screen shows %r" % browser.text_screen())
    print("Esc in the start-up half second ends the game at once")

with web.page(site) as browser:
    browser.wait_for(web.GAME_STARTED, "the game to start")
    browser.click("#screen")
    browser.wait_for("return Module.stats().retraces > 5", "the menu", 30)
    menu = shown(browser)

    browser.keys("o")
    options = wait_for_change(browser, PLAYERS_DIGIT, region(menu, PLAYERS_DIGIT), "the options screen")
    time.sleep(0.3)
    options = shown(browser)
    browser.keys("enter")
    wait_for_change(browser, PLAYERS_DIGIT, region(options, PLAYERS_DIGIT), "the number of players to change")
    print("o, Enter: the options screen shows another number of players")

    browser.keys("esc")
    time.sleep(0.5)
    browser.keys("p")
    retraces = browser.run("return Module.stats().retraces")
    browser.wait_for("return Module.stats().retraces > arguments[0] + 10", "the rally", 40, retraces)
    before = bytes.fromhex(shown(browser)["vram"])
    colour = before[BAT_ROW * 320 + 100]
    start = bat_middle(before, colour)
    # Quickly, while the rally lasts.
    browser.keys("left")
    time.sleep(0.15)
    after = bat_middle(bytes.fromhex(shown(browser)["vram"]), colour)
    if start is None or after is None or not after < start - 4:
        web.fail("Left did not move the bottom bat left (its middle at %s, then %s)" % (start, after))
    print("Left moves the bottom bat from x %.1f to %.1f" % (start, after))

    browser.keys("esc")
    ended = browser.wait_for(web.PROGRAM_ENDED, "Esc to end the game")
    if ended["code"] != 0 or not farewell_shown(browser):
        web.fail("Esc in a rally: exit code %s, text screen %r" % (ended["code"], browser.text_screen()))
    if browser.run(web.IN_GRAPHICS) or browser.run("return document.getElementById('again').hidden"):
        web.fail("after the farewell the page shows no text screen or no way to play again")
    print("Esc in the rally: the farewell on the text screen, and the page offers to play again")

    recording = browser.run("const r = Module.recording; let s = '';"
                            "for (let i = 0; i < (r ? r.length : 0); ++i) s += String.fromCharCode(r[i]);"
                            "return r ? btoa(s) : null")
    if not recording or browser.run("return document.getElementById('recording').disabled"):
        web.fail("the page offers no recording of the game")

with tempfile.TemporaryDirectory() as scratch:
    path = os.path.join(scratch, "browser.zrec")
    with open(path, "wb") as f:
        f.write(base64.b64decode(recording))
    replay = os.path.join(build, "zelko-replay")
    verify = subprocess.run([replay, "--verify", path], cwd=build, capture_output=True, text=True)
    if verify.returncode != 0:
        web.fail("the browser's recording does not verify natively: " + verify.stderr.strip())
    scores = subprocess.run([replay, path], cwd=build, capture_output=True, text=True).stdout
    if not re.search(r"^scores: P1 \d+ P2 \d+ P3 \d+$", scores, re.M):
        web.fail("the browser's recording replays natively to another match: " + scores)
print("the recording made in the browser verifies natively, three players and all")
