"""End to end: the desktop player's own features on the real application.
Plays an episode, reads and moves the position through the media controls
(playerctl over the session bus), quits the way a session ends (SIGTERM),
starts again and finds the queue paused where it was; play goes on there.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/desktop_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import json
import os
import re
import signal
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402

ALBUM_ID = 1105


def playerctl(*args):
    out = subprocess.run(["playerctl", "-p", "orvel", *args], capture_output=True, text=True, timeout=10)
    return out.stdout.strip()


def position():
    text = playerctl("position")
    return float(text) if text else -1.0


def main():
    args = harness.arguments(__doc__)
    # Long clips, so the slow part below never reaches the end of one.
    with harness.Session(args, "desktop", clip_seconds=120, test_control=True) as run:
        with open(os.path.join(run.content, "cdn", "albumjson", f"{ALBUM_ID}.json"), encoding="utf-8") as f:
            songs = json.load(f)
        titles = [s.get("title") or s.get("albumtitle") for s in songs]
        album = {"id": ALBUM_ID, "name": songs[0]["albumName"], "songCount": len(songs)}
        link = "/album?album=" + urllib.parse.quote(json.dumps(album, ensure_ascii=False, separators=(",", ":")))

        # First run: play the first episode from the album page.
        app = run.start_app(link)
        root = a11y.application("orvel")
        a11y.press_named(root, titles[0], role="list item", timeout=40)
        a11y.wait_until(lambda: playerctl("status") == "Playing", what="playback over the media controls")
        assert playerctl("metadata", "xesam:title") == titles[0]
        url = playerctl("metadata", "xesam:url")
        a11y.wait_until(lambda: position() > 2.0, what="the position to advance")
        # The media controls move it.
        playerctl("position", "12")
        a11y.wait_until(lambda: position() >= 12.0, what="the position set over the bus")
        playerctl("pause")
        a11y.wait_until(lambda: playerctl("status") == "Paused", what="pause over the bus")
        playerctl("play")
        a11y.wait_until(lambda: playerctl("status") == "Playing", what="play over the bus")
        a11y.wait_until(lambda: position() >= 13.0, what="playback to go on")
        # Where it was: read before the quit, and playing on until the quit is
        # done (a busy machine takes longer, which widens the bound below).
        asked_at = time.monotonic()
        before = position()
        app.send_signal(signal.SIGTERM)
        assert app.wait(15) == 0, f"the application did not quit cleanly ({app.returncode})"
        played_on = time.monotonic() - asked_at

        # The next run finds the file slow (1.1 times its bit rate), so only a few
        # seconds are buffered ahead when the services stop further down. The
        # services match the decoded path.
        path = urllib.parse.unquote(urllib.parse.urlsplit(url).path)
        status, _, body = harness.https_post(f"https://{run.base}/__control", run.ca,
                                             json.dumps({"path": path, "bytesPerSecond": 4400}).encode())
        assert status == 200, (status, body)

        # Second run, no link: the queue is back, paused at that position.
        run.start_app()
        a11y.application("orvel")
        a11y.wait_until(lambda: playerctl("status") == "Paused", timeout=30, what="the queue back, paused")
        assert playerctl("metadata", "xesam:title") == titles[0]
        a11y.wait_until(lambda: position() > 0, what="the position back")
        after = position()
        print(f"position before quit {before:.2f} s, after restart {after:.2f} s, "
              f"difference {abs(after - before):.2f} s")
        assert before - 2.0 <= after <= before + played_on + 2.0, (before, after, played_on)
        playerctl("play")
        a11y.wait_until(lambda: playerctl("status") == "Playing", what="play after restart")
        a11y.wait_until(lambda: position() > after + 1.0, what="playback to go on from there")
        assert position() < after + 10, "playback started over instead of going on"

        # A network drop: the services stop in the middle and come back 5 s later.
        port = run.port
        run.stop_services()
        stopped_at = time.monotonic()
        a11y.wait_until(lambda: "stream broken at" in run.console(), timeout=40, what="the break to be seen")
        time.sleep(max(0.0, 5.0 - (time.monotonic() - stopped_at)))
        run.start_services(port=port)
        assert run.port == port
        back_at = time.monotonic()
        a11y.wait_until(lambda: "reconnected at" in run.console(), timeout=60, what="the reconnection")
        reconnected_after = time.monotonic() - back_at
        broke = int(re.search(r"stream broken at (\d+) ms", run.console()).group(1)) / 1000.0
        went_on = int(re.search(r"reconnected at (-?\d+) ms", run.console()).group(1)) / 1000.0
        a11y.wait_until(lambda: playerctl("status") == "Playing", what="playback after the reconnection")
        resumed = position()
        since_back = time.monotonic() - back_at
        print(f"stream broke at {broke:.2f} s; services back 5 s after the stop; reconnected "
              f"{reconnected_after:.2f} s after they were back, at {went_on:.2f} s "
              f"(difference {went_on - broke:+.2f} s); position then {resumed:.2f} s")
        # Where it went on is the queue's own figure; the position read after it
        # has played on since, at most for as long as the services have been back.
        assert abs(went_on - broke) <= 2.0, (broke, went_on)
        assert went_on - 1.0 <= resumed <= went_on + since_back + 1.0, (went_on, resumed, since_back)
        a11y.wait_until(lambda: position() > resumed + 1.0, what="playback to go on after the reconnection")
        assert run.app.poll() is None, "the application ended"
        print("desktop flow: passed")


if __name__ == "__main__":
    main()
