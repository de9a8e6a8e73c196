"""What else reaches the game in the page: a pad through the Gamepad API
plays by the desktop's rules (the d-pad moves the menu's cursor, A is
Enter, a pad without the standard mapping is told and left out, a pad that
goes away is told); Alt+Enter puts the picture in full screen, letterboxed;
F12 saves the picture as a PNG; a page in the background waits, then goes
on at its pace with no burst of frames; and the keys a browser would take
for itself (Tab, Space, Backspace, the arrows, F-keys) stay the game's. Usage: input_test.py BUILD"""

import base64
import os
import sys
import time

import web_lib as web

build = os.path.abspath(sys.argv[1])
site = web.require_site(build)

# The browser's pads, as its Gamepad API hands them to the page: the pads
# are the test's, the API and everything behind it the browser's.
FAKE_PADS = """
window.testPads = [];
navigator.getGamepads = () => window.testPads;
window.addTestPad = (id, mapping) => {
  const pad = {id, mapping, index: window.testPads.length, connected: true, timestamp: performance.now(),
               axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
  window.testPads.push(pad);
};
window.pressTestPad = (index, button, down) => {
  const pad = window.testPads[index];
  pad.buttons[button] = {pressed: down, value: down ? 1 : 0};
  pad.timestamp = performance.now();
};
"""

# The left of the menu's Options row, where the cursor comes when it moves
# down from Play.
CURSOR_AREA = (50, 114, 30, 16)
PLAYERS_DIGIT = (165, 102, 7, 7)


def region(browser, area):
    vram = bytes.fromhex(browser.run_async(web.SHOWN_FRAME)["vram"])
    x, y, w, h = area
    return b"".join(vram[(y + r) * 320 + x:(y + r) * 320 + x + w] for r in range(h))


def wait_for_change(browser, area, before, what):
    deadline = time.time() + 15
    while region(browser, area) == before:
        if time.time() > deadline:
            web.fail("waited 15 s for " + what)
        time.sleep(0.1)


def press(browser, pad, button):
    browser.run("pressTestPad(arguments[0], arguments[1], true)", pad, button)
    time.sleep(0.15)
    browser.run("pressTestPad(arguments[0], arguments[1], false)", pad, button)
    time.sleep(0.15)


with web.page(site) as browser:
    browser.wait_for(web.GAME_STARTED, "the game to start")
    browser.run(FAKE_PADS)
    browser.click("#screen")
    browser.wait_for("return Module.stats().retraces > 5", "the menu", 30)

    # --- pads ------------------------------------------------------------------
    browser.run("addTestPad('Test pad without a mapping', '')")
    browser.run("addTestPad('Test pad', 'standard')")
    browser.wait_for("return document.getElementById('text').textContent.includes("
                     "'Pad connected: Test pad plays P1, the top bat')", "the pad to be taken")
    if "zelko: Test pad without a mapping has no standard mapping" not in browser.text_screen():
        web.fail("a pad without the standard mapping is not told: %r" % browser.text_screen())
    cursor = region(browser, CURSOR_AREA)
    press(browser, 1, 13)  # d-pad down: the Down arrow
    wait_for_change(browser, CURSOR_AREA, cursor, "the d-pad to move the menu's cursor")
    digit = region(browser, PLAYERS_DIGIT)
    press(browser, 1, 0)  # A: Enter, on Options
    wait_for_change(browser, PLAYERS_DIGIT, digit, "A to open the options")
    press(browser, 1, 1)  # B: Esc, back to the menu
    browser.run("testPads.pop(); testPads.pop()")
    browser.wait_for("return document.getElementById('text').textContent.includes('Pad disconnected: P1')",
                     "the pad's leaving to be told")
    print("a pad plays by the desktop's rules; pads without the standard mapping are told")

    # --- full screen and screenshot ------------------------------------------------
    browser.keys("alt+enter")
    browser.wait_for("const c = document.getElementById('picture');"
                     "return document.fullscreenElement === document.getElementById('screen') && "
                     "c.width === Math.min(Module.page.areaWidth(), Math.floor((Module.page.areaHeight() * 4 + 1) / 3))"
                     " && Module.shownFrame().width === c.width", "Alt+Enter to show the picture in full screen")
    browser.keys("alt+enter")
    browser.wait_for("return document.fullscreenElement === null", "Alt+Enter to leave full screen")
    print("Alt+Enter: the picture in full screen, letterboxed, and back")

    browser.run("window.savedPictures = [];"
                "HTMLAnchorElement.prototype.click = function () {"
                "  fetch(this.href).then((a) => a.arrayBuffer()).then((b) => savedPictures.push("
                "    [this.download, btoa(String.fromCharCode.apply(null, new Uint8Array(b).subarray(0, 24)))]));"
                "}")
    browser.keys("f12")
    saved = browser.wait_for("return savedPictures.length ? savedPictures[0] : null", "F12 to save the picture")
    head = base64.b64decode(saved[1])
    width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
    canvas = browser.run("const c = document.getElementById('picture'); return [c.width, c.height]")
    if not saved[0].endswith(".png") or head[1:4] != b"PNG" or [width, height] != canvas:
        web.fail("F12 saved %s, %dx%d; the canvas is %dx%d" % (saved[0], width, height, *canvas))
    print("F12 saves the picture as shown: %s, %dx%d" % (saved[0], width, height))

    # --- a page in the background --------------------------------------------------
    browser.run("window.seen = [];"
                "document.addEventListener('visibilitychange', () => "
                "  seen.push([document.hidden, Module.stats().retraces, performance.now()]))")
    game = browser.call("GET", "/window")
    other = browser.call("POST", "/window/new", {"type": "tab"})["handle"]
    browser.call("POST", "/window", {"handle": other})
    time.sleep(1.5)
    browser.call("DELETE", "/window")
    browser.call("POST", "/window", {"handle": game})
    time.sleep(0.5)
    seen, stats, now = browser.run("return [seen, Module.stats(), performance.now()]")
    if len(seen) != 2 or not seen[0][0] or seen[1][0]:
        web.fail("the page was not sent to the background and back: %r" % seen)
    hidden_retraces = seen[1][1] - seen[0][1]
    since = (now - seen[1][2]) / 1000.0
    after = stats["retraces"] - seen[1][1]
    if hidden_retraces > 1 or stats["stalls"] < 1 or not since * 70.086 / 2 < after <= since * 70.086 + 4:
        web.fail("in the background %d retraces went by; back, %d in %.2f s (stalls %d)"
                 % (hidden_retraces, after, since, stats["stalls"]))
    print("in the background the game waits (%d retraces); back, it goes on at pace: %d in %.2f s"
          % (hidden_retraces, after, since))

    # --- keys kept from the browser ------------------------------------------------
    browser.run("window.keptKeys = [];"
                "window.addEventListener('keydown', (e) => keptKeys.push([e.key, e.defaultPrevented]));")
    browser.keys("tab", "space", "backspace", "down", "up", "f1")
    kept = browser.wait_for("return keptKeys.length === 6 ? keptKeys : null", "the keys to reach the page")
    focused = browser.run("return document.activeElement === document.getElementById('screen') && scrollY === 0")
    if not all(prevented for _, prevented in kept) or not focused:
        web.fail("keys the browser took as its own: %r (the game's screen keeps the keyboard: %s)" % (kept, focused))
    print("Tab, Space, Backspace, the arrows and F1 stay the game's")

print("pads, full screen, screenshots, the background and the browser's keys behave in the page")
