"""What the browser tests share: the built site served on 127.0.0.1, Debian's
Chromium headless driven through chromedriver's WebDriver HTTP interface,
and the native tools that say what the game should show.

The tests run the real game in the real browser; nothing is stubbed. They
exit with 77 (skipped) only when Chromium or chromedriver is not installed,
and never under CI, where they must run.
"""

import contextlib
import functools
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# WebDriver's names of the keys that type no character.
KEYS = {
    "esc": "\ue00c",
    "enter": "\ue007",
    "space": " ",
    "left": "\ue012",
    "up": "\ue013",
    "right": "\ue014",
    "down": "\ue015",
    "backspace": "\ue003",
    "tab": "\ue004",
    "f1": "\ue031",
    "f12": "\ue03c",
    "alt": "\ue00a",
    "shift": "\ue008",
}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def require_browser():
    missing = [p for p in (CHROMIUM, CHROMEDRIVER) if not os.access(p, os.X_OK)]
    if missing:
        if os.environ.get("CI"):
            fail("missing under CI: " + ", ".join(missing))
        print("skipped: not installed: " + ", ".join(missing) + " (tools/install-deps.sh test)")
        sys.exit(SKIP)


def require_site(build):
    """The browser and the site web.site built; the site's folder."""
    require_browser()
    site = os.path.join(build, "web", "site")
    if not os.path.isfile(os.path.join(site, "zelko.wasm")):
        if not shutil.which("emcmake") and not os.environ.get("CI"):
            print("skipped: Emscripten is not installed, so there is no site to serve")
            sys.exit(SKIP)
        fail("no site in %s: web.site builds it" % site)
    return site


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Site:
    """The site folder on 127.0.0.1; `overrides` maps a path to (status, bytes),
    `folders` a path prefix to another folder (the kept recordings)."""

    def __init__(self, root, overrides=None, folders=None):
        self.root = root
        self.overrides = overrides or {}
        self.folders = folders or {}
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                clean = path.split("?", 1)[0]
                for prefix, folder in site.folders.items():
                    if clean.startswith(prefix):
                        return os.path.join(folder, os.path.basename(clean))
                return super().translate_path(path)

            def do_GET(self):
                clean = self.path.split("?", 1)[0]
                if clean in site.overrides:
                    code, body = site.overrides[clean]
                    self.send_response(code)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        handler = functools.partial(Handler, directory=root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """Headless Chromium through chromedriver, spoken to over HTTP."""

    def __init__(self, width=1000, height=800):
        self.profile = tempfile.mkdtemp(prefix="zelko-chromium-")
        self.port = free_port()
        self.log = open(os.path.join(self.profile, "chromedriver.log"), "w")
        self.driver = subprocess.Popen([CHROMEDRIVER, "--port=%d" % self.port, "--allowed-ips=127.0.0.1"],
                                       stdout=self.log, stderr=subprocess.STDOUT)
        self.base = "http://127.0.0.1:%d" % self.port
        deadline = time.time() + 20
        while True:
            try:
                if self._call("GET", "/status")["ready"]:
                    break
            except (OSError, urllib.error.URLError):
                pass
            if time.time() > deadline:
                self.close()
                fail("chromedriver did not start")
            time.sleep(0.1)
        args = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + os.path.join(self.profile, "profile"),
                "--window-size=%d,%d" % (width, height),
                # The game goes on in a page that is out of sight only where asked.
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding"]
        caps = {"capabilities": {"alwaysMatch": {"browserName": "chrome",
                                                 "goog:chromeOptions": {"binary": CHROMIUM, "args": args}}}}
        # WebDriver's path names its own word for one browser under its control.
        self.prefix = "/session/" + self._call("POST", "/session", caps)["sessionId"]

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as answer:
                return json.loads(answer.read())["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError("WebDriver %s %s: %s" % (method, path, e.read().decode(errors="replace")))

    def call(self, method, path, body=None):
        return self._call(method, self.prefix + path, body)

    def open(self, url):
        self.call("POST", "/url", {"url": url})

    def run(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """`script` ends by calling arguments[arguments.length - 1] with its answer."""
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def element(self, css):
        found = self.call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, css):
        self.call("POST", "/element/%s/click" % self.element(css), {})

    def keys(self, *names, pause_ms=60):
        """Presses and lets go of each key in turn (a name of KEYS or a
        character); "alt+enter" holds the first while pressing the second."""
        actions = []
        for name in names:
            parts = [KEYS.get(p, p) for p in name.split("+")] if len(name) > 1 else [name]
            for p in parts:
                actions.append({"type": "keyDown", "value": p})
            for p in reversed(parts):
                actions.append({"type": "keyUp", "value": p})
            actions.append({"type": "pause", "duration": pause_ms})
        self.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def wait_for(self, script, what, timeout=30, *args):
        """Waits until `script` returns something true, and returns it."""
        deadline = time.time() + timeout
        while True:
            value = self.run(script, *args)
            if value:
                return value
            if time.time() > deadline:
                fail("waited %d s for %s; the text screen says: %r" % (timeout, what, self.text_screen()))
            time.sleep(0.1)

    def text_screen(self):
        return self.run("return document.getElementById('text').textContent")

    def close(self):
        with contextlib.suppress(Exception):
            if getattr(self, "prefix", None):
                self._call("DELETE", self.prefix)
        self.driver.terminate()
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.driver.wait(10)
        if self.driver.poll() is None:
            self.driver.kill()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


# --- the page's own questions ---------------------------------------------------

GAME_STARTED = "return !!(window.Module && Module.calledRun)"
IN_GRAPHICS = "return document.getElementById('picture').style.display === 'block'"
PROGRAM_ENDED = "return window.Module && Module.exitCode !== undefined ? {code: Module.exitCode} : null"

# The picture last drawn: video memory and colour table as hex, and the
# canvas's own pixels hashed (SHA-256), read in the same turn of the page.
SHOWN_FRAME = """
const done = arguments[arguments.length - 1];
const f = Module.shownFrame();
const hex = (a) => Array.from(a, (b) => b.toString(16).padStart(2, '0')).join('');
const canvas = document.getElementById('picture');
const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
crypto.subtle.digest('SHA-256', pixels).then((d) => done({
  vram: hex(f.vram), dac: hex(f.dac), width: f.width, height: f.height,
  canvasWidth: canvas.width, canvasHeight: canvas.height, canvasSha256: hex(new Uint8Array(d))}));
"""


@contextlib.contextmanager
def page(site_dir, overrides=None, folders=None, query="", width=1000, height=800):
    """The site served and a browser on its page, closed whatever happens."""
    site = Site(site_dir, overrides, folders)
    browser = None
    try:
        browser = Browser(width, height)
        browser.open(site.url + query)
        browser.site = site
        yield browser
    finally:
        if browser:
            browser.close()
        site.close()
