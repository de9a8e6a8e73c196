"""A bad or missing ZELKO.PIC on the server: the page shows the banner, the
game's run-time error report and the reason on its text screen, as the
terminal shows them (the native program's own lines, but for the address),
and offers to play again. Usage: pic_test.py BUILD"""

import os
import re
import subprocess
import sys
import tempfile

import web_lib as web

build = os.path.abspath(sys.argv[1])
site = web.require_site(build)

with open(os.path.join(build, "ZELKO.PIC"), "rb") as f:
    pic = f.read()


def native_lines(contents):
    """What the desktop program prints with this ZELKO.PIC in its folder."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "ZELKO.PIC"), "wb") as f:
            f.write(contents)
        run = subprocess.run([os.path.join(build, "zelko")], cwd=folder, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=30)
    return run.returncode, run.stdout.splitlines() + run.stderr.splitlines()


def masked(lines):
    return [re.sub(r"^Runtime error (\d+) at [0-9A-F]{4}:[0-9A-F]{4}\.$", r"Runtime error \1 at ....", line)
            for line in lines]


# What is served as ZELKO.PIC, and the lines and exit code the page must show.
missing = ["zelko: ZELKO.PIC: the server answered 404 Not Found", "ZELKO 1.00", "Runtime error 2 at ....",
           "zelko: ZELKO.PIC: not found in / (the current folder)"]
cases = [("missing", (404, b"File not found"), 2, missing)]
for what, contents in [("cut short", pic[:1000]), ("empty", b""), ("one byte short", pic[:-1])]:
    code, lines = native_lines(contents)
    cases.append((what, (200, contents), code, masked(lines)))

failures = []
for what, served, code, want in cases:
    with web.page(site, overrides={"/ZELKO.PIC": served}) as browser:
        ended = browser.wait_for(web.PROGRAM_ENDED, "the game to end on a ZELKO.PIC " + what)
        got = masked(browser.text_screen().rstrip("\n").split("\n"))
        again = not browser.run("return document.getElementById('again').hidden")
        graphics = browser.run(web.IN_GRAPHICS)
    if got != want or ended["code"] != code or not again or graphics:
        failures.append("ZELKO.PIC %s: exit code %s (want %s), the text screen %r (want %r)%s"
                        % (what, ended["code"], code, got, want, "" if again else ", no way to play again"))
    else:
        print("ZELKO.PIC %s: %r, exit code %d" % (what, got[-1], code))
if failures:
    web.fail("\n".join(failures))
print("a bad or missing ZELKO.PIC is reported on the page as in the terminal")
