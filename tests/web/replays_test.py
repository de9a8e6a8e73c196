"""Every kept recording (tests/recordings/*.zrec), named in the page's address
(?replay=URL&fast), replays in the browser to the state hash the headless
host reaches (zelko-replay). A recording the page cannot replay (missing on
the server, or not a recording) is one line on the text screen, and no game
starts. Usage: replays_test.py BUILD"""

import base64
import glob
import os
import re
import subprocess
import sys

import web_lib as web

build = os.path.abspath(sys.argv[1])
site = web.require_site(build)
recordings = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recordings")

failures = []
for path in sorted(glob.glob(os.path.join(recordings, "*.zrec"))):
    name = os.path.basename(path)
    native = subprocess.run([os.path.join(build, "zelko-replay"), path], cwd=build, capture_output=True, text=True,
                            check=True).stdout
    want = re.search(r"^state hash: (\w+)$", native, re.M).group(1)
    frames = int(re.search(r"^frames: (\d+)$", native, re.M).group(1))
    with web.page(site, folders={"/recordings/": recordings}, query="?replay=recordings/%s&fast" % name) as browser:
        browser.wait_for(web.PROGRAM_ENDED, "the replay of " + name, 120)
        report = browser.run("return Module.replayReport()")
    if report["stateHash"] != want or report["frames"] != frames or report["mismatch"]:
        failures.append("%s: the browser reaches state hash %s after %d frames%s; the headless host %s after %d"
                        % (name, report["stateHash"], report["frames"],
                           " (it differs from the recording)" if report["mismatch"] else "", want, frames))
    else:
        print("%s: state hash %s after %d frames, as on the headless host" % (name, want, frames))

# A recording dropped on the page (one the test hands to the page's drop
# handler as the browser would) starts its replay in place of the game.
with open(os.path.join(recordings, "match-2p.zrec"), "rb") as f:
    dropped = base64.b64encode(f.read()).decode()
want = re.search(r"^state hash: (\w+)$", subprocess.run(
    [os.path.join(build, "zelko-replay"), os.path.join(recordings, "match-2p.zrec")], cwd=build,
    capture_output=True, text=True, check=True).stdout, re.M).group(1)
with web.page(site, query="?fast") as browser:
    browser.wait_for(web.GAME_STARTED, "the game to start")
    browser.run("const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));"
                "const data = new DataTransfer();"
                "data.items.add(new File([bytes], 'match-2p.zrec'));"
                "document.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true}));", dropped)
    browser.wait_for("return !!window.Module && Module.arguments.includes('--replay') && Module.exitCode !== undefined",
                     "the dropped recording's replay", 120)
    report = browser.run("return Module.replayReport()")
if report["stateHash"] != want or report["mismatch"]:
    failures.append("a dropped match-2p.zrec replays to %s, the headless host to %s" % (report["stateHash"], want))
else:
    print("a dropped recording replays: state hash %s" % want)

# Recordings the page cannot replay.
bad = [
    ("missing on the server", "?replay=nothing-here.zrec",
     "zelko: nothing-here.zrec: the server answered 404 File not found"),
    ("that is none", "?replay=recordings/match-2p.zrec",
     "zelko: replays/match-2p.zrec: not a ZELKO recording"),
]
for what, query, line in bad:
    overrides = {"/recordings/match-2p.zrec": (200, b"this is no recording")} if what == "that is none" else {}
    with web.page(site, overrides=overrides, folders={"/recordings/": recordings}, query=query) as browser:
        browser.wait_for("return !document.getElementById('again').hidden", "the page to give up on " + what)
        text = browser.text_screen()
        # The game, if it was loaded at all, ended as the desktop's does on
        # such a recording: exit code 2, before any picture.
        started = browser.run(web.IN_GRAPHICS) or browser.run("return !!window.Module && Module.exitCode !== 2")
    lines = text.rstrip("\n").split("\n")
    if not any(l.startswith(line) for l in lines) or started or len([l for l in lines if "zelko:" in l]) != 1:
        failures.append("a recording %s: the text screen says %r" % (what, text))
    else:
        print("a recording %s: %r" % (what, [l for l in lines if "zelko:" in l][0]))

if failures:
    web.fail("\n".join(failures))
print("every kept recording replays in the browser as on the headless host")
