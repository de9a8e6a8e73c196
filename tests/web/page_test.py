"""The page loads from the built site, shows the banner on its text screen,
then the menu: once the menu has faded in, the picture the page drew is one
of the headless host's pictures of the menu, colour for colour, and the
canvas holds exactly what the shared scaler makes of it, 4:3 and crisp, at
every size of the page.  Usage: page_test.py BUILD"""

import hashlib
import os
import subprocess
import sys
import tempfile

import web_lib as web

build = os.path.abspath(sys.argv[1])
site = web.require_site(build)

reference = subprocess.run([os.path.join(build, "tests", "zelko-web-reference"), "menu"], cwd=build,
                           capture_output=True, text=True, check=True).stdout.split("\n")
menu_dac = next(line[4:] for line in reference if line.startswith("dac "))
menu_frames = {line[6:] for line in reference if line.startswith("frame ")}

# Windows whose picture is a whole multiple of 320 x 200 and windows where it is not.
window_sizes = [(1000, 800), (700, 520), (1300, 1000)]

with web.page(site) as browser:
    browser.wait_for(web.GAME_STARTED, "the game to start")
    shown = browser.run("return [document.getElementById('text').style.display, "
                        "document.getElementById('text').textContent]")
    if shown[0] == "none" and not browser.run(web.IN_GRAPHICS):
        web.fail("the text screen is hidden at start-up")
    browser.click("#screen")
    if not browser.run("return document.activeElement === document.getElementById('screen')"):
        web.fail("a click does not give the game's screen the keyboard")
    browser.wait_for(web.IN_GRAPHICS, "the switch to graphics mode")
    if browser.text_screen() != "ZELKO 1.00\n":
        web.fail("the text screen shows %r, not the banner" % browser.text_screen())

    for width, height in window_sizes:
        browser.call("POST", "/window/rect", {"width": width, "height": height})
        # The menu faded in, drawn at this size.
        browser.wait_for("const f = Module.shownFrame();"
                         "const hex = Array.from(f.dac, (b) => b.toString(16).padStart(2, '0')).join('');"
                         "const c = document.getElementById('picture');"
                         "return hex === arguments[0] && f.width === c.width && "
                         "Math.abs(c.getBoundingClientRect().width * devicePixelRatio - c.width) < 1 && "
                         "c.width === Math.min(Module.page.areaWidth(),"
                         " Math.floor((Module.page.areaHeight() * 4 + 1) / 3))",
                         "the faded-in menu at %dx%d" % (width, height), 30, menu_dac)
        frame = browser.run_async(web.SHOWN_FRAME)
        if frame["vram"] not in menu_frames:
            web.fail("at %dx%d the page drew a picture the headless host never shows in the menu" % (width, height))
        w, h = frame["width"], frame["height"]
        if (w, h) != (frame["canvasWidth"], frame["canvasHeight"]) or abs(w * 3 - h * 4) > 4:
            web.fail("at %dx%d the canvas is %dx%d, drawn %dx%d: not the 4:3 picture"
                     % (width, height, frame["canvasWidth"], frame["canvasHeight"], w, h))
        with tempfile.TemporaryDirectory() as scratch:
            shown_file = os.path.join(scratch, "frame")
            with open(shown_file, "wb") as f:
                f.write(bytes.fromhex(frame["vram"]) + bytes.fromhex(frame["dac"]))
            scaled_file = os.path.join(scratch, "scaled")
            subprocess.run([os.path.join(build, "tests", "zelko-web-reference"), "scale", str(w), str(h),
                            shown_file, scaled_file], check=True)
            with open(scaled_file, "rb") as f:
                want = hashlib.sha256(f.read()).hexdigest()
        if frame["canvasSha256"] != want:
            web.fail("at %dx%d the canvas (%dx%d) is not the shared scaler's picture" % (width, height, w, h))
        print("%dx%d: the menu drawn %dx%d as the headless host and the scaler make it" % (width, height, w, h))

print("the page shows the banner, then the menu as the headless host does")
