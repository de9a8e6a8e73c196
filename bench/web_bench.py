"""The game in the browser, measured (not part of `make test`; see
docs/performance.md): the bundle's size, the time from the page's start to
its first picture and to the menu faded in, and 60 s of a rally at
1280 x 960 (the kept four-player recording, replayed at its pace): the CPU
of all of Chromium's processes and the page's pace figures, beside the
same browser on a bare page that only loops on animation frames (the
browser's own cost of a page that moves) and the desktop program replaying
the same recording in a 1280 x 960 window under Xvfb (its CPU and the X
server's).

Usage: python3 bench/web_bench.py [BUILD] [--seconds N]   (BUILD: default build,
with the site in BUILD/web/site: `ctest -R web.site` or tools/web/build-site.sh)
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import web_lib as web  # noqa: E402

args = [a for a in sys.argv[1:] if not a.startswith("--")]
seconds = 60
if "--seconds" in sys.argv:
    seconds = int(sys.argv[sys.argv.index("--seconds") + 1])
    args = [a for a in args if a != str(seconds)]
build = os.path.abspath(args[0] if args else "build")
site = os.path.join(build, "web", "site")
source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
recordings = os.path.join(source, "tests", "recordings")
RECORDING = "rally-4p-bonus.zrec"
# The rally is well under way this long after the replay starts.
RALLY_FROM = 20
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError):
            pass
    return total / TICKS


def processes(name):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/comm" % entry) as f:
                    if f.read().strip().startswith(name):
                        found.append(int(entry))
            except OSError:
                pass
    return found


def chromium_cpu():
    """The CPU of all of Chromium's processes over the next `seconds`, in cores."""
    pids = processes("chromium") + processes("chrome")
    cpu0, t0 = cpu_seconds(pids), time.time()
    time.sleep(seconds)
    return (cpu_seconds(pids) - cpu0) / (time.time() - t0)


def bundle():
    sizes = {}
    for name in ("zelko.js", "zelko.wasm", "zelko-page.js", "index.html"):
        with open(os.path.join(site, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), 9))
    return sizes


def browser_figures():
    reference = subprocess.run([os.path.join(build, "tests", "zelko-web-reference"), "menu"], cwd=build,
                               capture_output=True, text=True, check=True).stdout
    menu_dac = next(line[4:] for line in reference.split("\n") if line.startswith("dac "))
    figures = {}
    with web.page(site) as browser:
        start = time.time()
        while time.time() - start < 30:
            state = browser.run("const f = window.Module && Module.firstPictureAt !== undefined ? "
                                "Module.shownFrame() : null;"
                                "return f ? [Module.firstPictureAt, Array.from(f.dac, (b) => "
                                "b.toString(16).padStart(2, '0')).join('') === arguments[0], performance.now()] : null",
                                menu_dac)
            if state and state[1]:
                figures["first picture"] = state[0]
                figures["menu faded in"] = state[2]
                break
            time.sleep(0.02)
    with web.page(site, folders={"/recordings/": recordings}, query="?replay=recordings/" + RECORDING, width=1400,
                  height=1200) as browser:
        # The page's screen (under its bar) 1280 x 960: the window is what
        # the page gets and its frame.
        rect = browser.call("GET", "/window/rect")
        inner = browser.run("return [innerWidth, innerHeight,"
                            " document.getElementById('bar').getBoundingClientRect().height]")
        browser.call("POST", "/window/rect", {"width": rect["width"] + 1280 - inner[0],
                                              "height": rect["height"] + round(960 + inner[2]) - inner[1]})
        time.sleep(RALLY_FROM)
        browser.run("Module.stats(true)")
        figures["cpu"] = chromium_cpu()
        figures["stats"] = browser.run("return Module.stats()")
        figures["canvas"] = browser.run("const c = document.getElementById('picture'); return [c.width, c.height]")
    return figures


# A page that asks for every animation frame and does nothing in it: what
# any page that moves on every frame costs this browser before its own work.
BARE_PAGE = ("<!doctype html><body style='margin:0;background:#000'><canvas width=1280 height=960></canvas>"
             "<script>const frame = () => requestAnimationFrame(frame); frame();</script>")


def bare_page_cpu():
    folder = tempfile.mkdtemp(prefix="zelko-bare-page-")
    try:
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(BARE_PAGE)
        with web.page(folder, width=1400, height=1200):
            time.sleep(3)
            return chromium_cpu()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def desktop_cpu():
    display = ":%d" % (90 + os.getpid() % 50)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        env = dict(os.environ, DISPLAY=display)
        game = subprocess.Popen([os.path.join(build, "zelko"), "--replay", os.path.join(recordings, RECORDING),
                                 "--window", "1280x960"], cwd=build, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(RALLY_FROM)
        cpu0, x0, t0 = cpu_seconds([game.pid]), cpu_seconds([xvfb.pid]), time.time()
        time.sleep(seconds)
        cpu1, x1, t1 = cpu_seconds([game.pid]), cpu_seconds([xvfb.pid]), time.time()
        game.kill()
        game.wait()
        return (cpu1 - cpu0) / (t1 - t0), (x1 - x0) / (t1 - t0)
    finally:
        xvfb.kill()
        xvfb.wait()


web.require_browser()
sizes = bundle()
page = browser_figures()
bare_cpu = bare_page_cpu()
game_cpu, x_cpu = desktop_cpu()
s = page["stats"]
print("| measure | figure | target |")
print("|---|---|---|")
print("| bundle, gzipped: zelko.js + zelko.wasm | %.1f KB (%.1f + %.1f) | <= 150 KB |"
      % ((sizes["zelko.js"] + sizes["zelko.wasm"]) / 1000, sizes["zelko.js"] / 1000, sizes["zelko.wasm"] / 1000))
print("| the page and its script, gzipped | %.1f KB | |" % ((sizes["index.html"] + sizes["zelko-page.js"]) / 1000))
print("| page start to the first picture | %.0f ms (the game's start-up wait is 500 ms of it) | |"
      % page["first picture"])
print("| page start to the menu faded in | %.0f ms (the fade itself takes 6.4 s) | |" % page["menu faded in"])
print("| CPU in a rally at %dx%d, all of Chromium's processes | %.1f %% | <= 2x the desktop's |"
      % (page["canvas"][0], page["canvas"][1], 100 * page["cpu"]))
print("| CPU of a bare page in the same browser: an empty animation-frame loop | %.1f %% | |" % (100 * bare_cpu))
print("| CPU in the same rally, desktop program + X server | %.1f %% + %.1f %% = %.1f %% | |"
      % (100 * game_cpu, 100 * x_cpu, 100 * (game_cpu + x_cpu)))
print("| mean retrace period over %.0f s | %.5f ms (%+.4f %%) | 14.26819 ms +- 0.1 %% |"
      % (s["measuredMs"] / 1000, s["meanPeriodMs"], 100 * (s["meanPeriodMs"] / s["gridPeriodMs"] - 1)))
print("| retrace wake-up after its grid point, mean / max | %.2f / %.2f ms | |" % (s["lateMeanMs"], s["lateMaxMs"]))
print("| retraces waited / missed / stalls | %d / %d / %d | |" % (s["retraces"], s["missedRetraces"], s["stalls"]))
print("| pictures made / never shown / drawn / animation frames | %d / %d / %d / %d | |"
      % (s["pictures"], s["picturesNeverShown"], s["drawn"], s["animationFrames"]))
print("| drawing a picture (scaler and putImageData), mean | %.2f ms | |" % (s["drawMs"] / max(1, s["drawn"])))
