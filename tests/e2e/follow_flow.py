"""End to end: a followed presenter's new programme, and closing while playing.
Follows a presenter from its page, adds a programme to its list at the
services, and waits for the application's own round of checks to raise a
notification on a stand-in notification service on the session bus; a click on
it brings the presenter's page back. Then, with a tray host on the bus, Ctrl+W
while an episode plays hides the window into the tray (playing on), and the
tray icon's activation shows it again; "/follows" lists the presenter.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/follow_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import json
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import desktop_bus  # noqa: E402
import harness  # noqa: E402

PRESENTER = "sgjd"
NEW_TITLE = "关注测试 新的一讲"


def window_ids(visible_only):
    command = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + ["--name", "^Orvel$"]
    out = subprocess.run(command, capture_output=True, text=True, timeout=10)
    return out.stdout.split()


def playerctl(*args):
    out = subprocess.run(["playerctl", "-p", "orvel", *args], capture_output=True, text=True, timeout=10)
    return out.stdout.strip()


def main():
    args = harness.arguments(__doc__)
    notifications = desktop_bus.NotificationService()
    tray = desktop_bus.TrayHost()
    with harness.Session(args, "follow") as run:
        with open(os.path.join(run.content, "cdn", "albumjson", "artist.json"), encoding="utf-8") as f:
            presenter = next(a for a in json.load(f) if a["shortName"] == PRESENTER)
        list_path = os.path.join(run.content, "cdn", "json", f"all_{PRESENTER}_songs.json")
        with open(list_path, encoding="utf-8") as f:
            songs = json.load(f)

        run.start_app("/p?p=" + PRESENTER)
        root = a11y.application("orvel")
        a11y.find(root, name=presenter["name"], role="heading", timeout=40)
        a11y.find(root, name=songs[-1]["title"], role="list item", timeout=30)
        # Followed with the list it shows: none of that is new.
        a11y.press_named(root, "关注", role="push button", timeout=30)
        a11y.find(root, name="已关注", role="push button", timeout=10)
        run.shot("artist-followed")

        # A new programme at the end of the file (the page shows it first).
        fresh = dict(songs[-1], id=max(s["id"] for s in songs) + 1000, title=NEW_TITLE)
        with open(list_path, "w", encoding="utf-8") as f:
            json.dump(songs + [fresh], f, ensure_ascii=False)

        # The application's first round comes 30 s after its start.
        expected = f"{presenter['name']} 有新节目：{NEW_TITLE}"
        shown = desktop_bus.wait_for(
            lambda: [n for n in notifications.notifications() if n[1] == expected], 120,
            "the new programme's notification")
        assert len(shown) == 1, shown
        nid, _, _, actions = shown[0]
        assert "default" in actions, actions
        print(f"notification: {expected!r}")

        # Back on the home page; a click on the notification opens the presenter.
        a11y.back(root)
        a11y.gone(root, presenter["name"], timeout=20)
        notifications.click(nid)
        a11y.find(root, name=presenter["name"], role="heading", timeout=30)
        a11y.find(root, name=NEW_TITLE, role="list item", timeout=30)
        # Announced once: later rounds are three hours away, and the one seen is not new.
        assert len([n for n in notifications.notifications() if n[1] == expected]) == 1

        # Playing, with a tray: Ctrl+W hides the window into it and play goes on.
        assert tray.items, "the tray icon did not register"
        a11y.press_named(root, NEW_TITLE, role="list item")
        a11y.wait_until(lambda: playerctl("status") == "Playing", timeout=30, what="playback")
        window = window_ids(True)[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"], check=True, timeout=10)
        # The first time, a toast says where the window goes.
        a11y.find(root, prefix="仍在播放", timeout=10)
        a11y.wait_until(lambda: not window_ids(True), timeout=15, what="the window to hide")
        assert run.app.poll() is None, "the application quit instead of hiding"
        assert playerctl("status") == "Playing"
        # The tray icon's activation shows it again; "/follows" lists the presenter.
        item = tray.items[0]
        service, _, path = item.partition("/")
        subprocess.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                        "/" + path if path else "/StatusNotifierItem",
                        "--method", "org.kde.StatusNotifierItem.Activate", "0", "0"],
                       check=True, capture_output=True, timeout=10)
        a11y.wait_until(lambda: window_ids(True), timeout=15, what="the window to come back")

        # A session's end while playing quits: the window's close guard lets it go.
        assert playerctl("status") == "Playing"
        run.app.send_signal(signal.SIGTERM)
        assert run.app.wait(20) == 0, f"the application did not quit cleanly ({run.app.returncode})"

        # The "关注" page by its page name: the presenter, nothing new (it was opened).
        run.start_app("/follows")
        root = a11y.application("orvel")
        row = a11y.find(root, name=presenter["name"], role="list item", timeout=40)
        assert row.description == "主播", row.description
        run.shot("follows-page")
        print("follow flow: passed")
    notifications.stop()
    tray.stop()


if __name__ == "__main__":
    main()
