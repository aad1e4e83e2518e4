"""What every end-to-end run shares: the options, a sample content tree with
real clips, the stand-in services, the accessibility bus, the application's
environment, screenshots, and the tidying up afterwards.

    args = harness.arguments(__doc__)
    with harness.Session(args, "album") as run:
        run.start_app(link)
        run.drive(lambda root: ...)
"""
import argparse
import json
import os
import re
import shutil
import ssl
import subprocess
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

import a11y

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def arguments(description, extra=None):
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--services", required=True)
    parser.add_argument("--dump", action="store_true", help="print the accessible tree when a step fails")
    parser.add_argument("--screenshots", help="folder for pictures of each screen on the way")
    parser.add_argument("--window", default="", help="WIDTHxHEIGHT of the window (kept in the preference store)")
    parser.add_argument("--text-scale", type=int, default=0,
                        help="text size in percent, 85 to 200 (kept in the preference store)")
    if extra:
        extra(parser)
    return parser.parse_args()


def make_clip(path, seconds, freq):
    wav = path + ".wav"
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", wav, "synth", str(seconds), "sine", str(freq)],
                   check=True)
    subprocess.run(["lame", "--quiet", "-b", "32", wav, path], check=True)
    os.remove(wav)


def start_services(binary, state, content, port=0, test_control=False, request_log=None):
    extra = ["--test-control"] if test_control else []
    if request_log:
        extra += ["--request-log", request_log]
    proc = subprocess.Popen([binary, "--port", str(port), "--state", state, "--content", content, *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    port = ca = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and (port is None or ca is None):
        line = proc.stdout.readline()
        if not line:
            break
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if m:
            port = int(m.group(1))
        m = re.search(r"CA file: (.+)", line)
        if m:
            ca = m.group(1).strip()
    if port is None or ca is None:
        proc.kill()
        raise RuntimeError("the services did not start")
    return proc, port, ca


def _open(request, ca, follow=True):
    context = ssl.create_default_context(cafile=ca)

    class NoRedirect(urllib.request.HTTPRedirectHandler):
        def redirect_request(self, *args, **kwargs):
            return None

    handlers = [urllib.request.HTTPSHandler(context=context)]
    if not follow:
        handlers.append(NoRedirect())
    try:
        with urllib.request.build_opener(*handlers).open(request, timeout=10) as reply:
            return reply.status, dict(reply.headers), reply.read()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read()


def https_get(url, ca, follow=True):
    return _open(url, ca, follow)


def https_post(url, ca, body):
    request = urllib.request.Request(url, data=body, headers={"Content-Type": "application/json"}, method="POST")
    return _open(request, ca)


def _stop(proc):
    if proc is not None and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


class Session:
    """One run's world: content, services, bus and the application's
    environment, all in a temporary folder removed at the end."""

    def __init__(self, args, name, clip_seconds=30, test_control=False, pictures=False, request_log=False):
        self.args = args
        self.name = name
        self.clip_seconds = clip_seconds
        self.test_control = test_control
        # Draw the catalogue's pictures (slower: about a minute), and have the
        # services write one line per request (see requests()).
        self.pictures = pictures
        self.request_log = request_log
        self.services = self.bus = self.app = None
        self._log = None

    def __enter__(self):
        self.work = tempfile.mkdtemp(prefix=f"orvel-e2e-{self.name}-")
        try:
            self._prepare()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _prepare(self):
        self.content = os.path.join(self.work, "content")
        self.state = os.path.join(self.work, "state")
        self.prefs = os.path.join(self.work, "prefs")
        self.downloads = os.path.join(self.work, "downloads")
        os.makedirs(self.prefs)
        os.makedirs(self.downloads)
        media = ["--no-audio", "--jobs", "2"] if self.pictures else ["--no-media"]
        subprocess.run(["python3", os.path.join(SOURCE, "tools/sample/generate.py"), *media,
                        "--assets", os.path.join(self.work, "assets"), "--content", self.content],
                       check=True, stdout=subprocess.DEVNULL)
        # Two real clips stand in for every episode (the services pick one per path).
        os.makedirs(os.path.join(self.content, "clips"), exist_ok=True)
        for i in range(2):
            make_clip(os.path.join(self.content, "clips", f"clip{i}.mp3"), self.clip_seconds, 400 + 200 * i)
        self.start_services()
        # The accessibility bus of this session, which the application joins.
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        a11y.wait_for_bus()
        self.env = dict(os.environ,
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                        ORVEL_HOSTS=self.base, ORVEL_CA_FILE=self.ca, ORVEL_DOWNLOAD_DIR=self.downloads,
                        ORVEL_PREFS_DIR=self.prefs, ORVEL_DATA_DIR=os.path.join(self.work, "data"),
                        XDG_CACHE_HOME=os.path.join(self.work, "cache"),
                        ORVEL_ASSETS_DIR=os.path.join(SOURCE, "assets"))
        stored = []
        if self.args.window:
            width, height = (int(v) for v in self.args.window.split("x"))
            stored += [f"WINDOW_X=0\nWINDOW_Y=0\nWINDOW_WIDTH={width}\nWINDOW_HEIGHT={height}\n"]
        if self.args.text_scale:
            stored += [f"TEXT_SCALE_PERCENT={self.args.text_scale}\n"]
        if stored:
            with open(os.path.join(self.prefs, "preferences.ini"), "w") as f:
                f.write("[int]\n" + "".join(stored))
        self._log = open(os.path.join(self.work, "app.log"), "w")

    def start_services(self, port=0):
        """Starts the services (again, on the same port and state, when given one)."""
        log = os.path.join(self.work, "requests.log") if self.request_log else None
        self.services, self.port, self.ca = start_services(self.args.services, self.state, self.content,
                                                           port=port, test_control=self.test_control,
                                                           request_log=log)
        self.base = f"127.0.0.1:{self.port}"

    def requests(self):
        """The services' requests so far, as (method, path, status), oldest first."""
        with open(os.path.join(self.work, "requests.log"), encoding="utf-8") as f:
            return [tuple(line.split(" ")) for line in f.read().splitlines() if line]

    def album(self, album_id):
        """An album's episodes from the sample content, and the link that opens it."""
        with open(os.path.join(self.content, "cdn", "albumjson", f"{album_id}.json"), encoding="utf-8") as f:
            songs = json.load(f)
        album = {"id": album_id, "name": songs[0]["albumName"], "songCount": len(songs)}
        link = "/album?album=" + urllib.parse.quote(json.dumps(album, ensure_ascii=False, separators=(",", ":")))
        return songs, link

    def stop_services(self):
        _stop(self.services)

    def start_app(self, *argv):
        self.app = subprocess.Popen([self.args.app, *argv], env=self.env, stdout=self._log,
                                    stderr=subprocess.STDOUT)
        return self.app

    def drive(self, flow):
        """Runs `flow(root)` on the running application; it must still run afterwards."""
        root = a11y.application("orvel")
        try:
            flow(root)
        except Exception:
            if self.args.dump:
                a11y.dump(root)
            raise
        finally:
            if self.app.poll() is not None:
                raise AssertionError(f"the application ended (code {self.app.returncode})")

    def stop_app(self):
        _stop(self.app)

    def console(self):
        self._log.flush()
        with open(os.path.join(self.work, "app.log"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def shot(self, name):
        """A picture of the screen (cut to the window when its size is given)."""
        if not self.args.screenshots:
            return
        time.sleep(1.0)
        command = ["import", "-window", "root"]
        suffix = ""
        if self.args.window:
            command += ["-crop", self.args.window + "+0+0", "+repage"]
            suffix = "-" + self.args.window
        if self.args.text_scale:
            suffix += f"-{self.args.text_scale}pct"
        subprocess.run(command + [os.path.join(self.args.screenshots, name + suffix + ".png")], check=False)

    def __exit__(self, kind, value, trace):
        for proc in (self.app, self.services, self.bus):
            _stop(proc)
        if self._log is not None:
            tail = self.console()[-3000:]
            self._log.close()
            if tail and kind is not None:
                print("--- application console (last lines) ---\n" + tail)
        shutil.rmtree(self.work, ignore_errors=True)
        return False
