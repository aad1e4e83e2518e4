"""End to end: the real application against the stand-in services, driven
through the accessibility bus. Opens an album from a link, plays an episode,
picks another from the now-playing list, shares it and downloads it.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/album_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import os
import re
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402

ALBUM_ID = 1105


def main():
    args = harness.arguments(__doc__)
    with harness.Session(args, "album") as run:
        songs, link = run.album(ALBUM_ID)
        titles = [s.get("title") or s.get("albumtitle") for s in songs]
        run.start_app(link)
        run.drive(lambda root: run_flow(run, root, titles, songs[1]["albumtitle"] + ".mp3"))
        print("album flow: passed")


def run_flow(run, root, titles, file_name):
    shot = run.shot
    base, ca, downloads, content = run.base, run.ca, run.downloads, run.content
    # The album opens over the home page once the splash has gone.
    a11y.find(root, name=titles[0], role="list item", timeout=40)
    shot("album-detail")
    a11y.press_named(root, titles[0], role="list item", timeout=40)

    # The play page opens and plays: the position advances.
    progress = a11y.find(root, name="播放进度")
    a11y.wait_until(lambda: a11y.value_of(progress) > 0.02, timeout=20, what="the position to advance")
    a11y.find(root, name=titles[0], role="label")
    shot("play-page")

    # The now-playing list: pick the second episode; the list stays open.
    a11y.press_named(root, "播放列表", role="push button")
    a11y.find(root, name=titles[1], role="list item")
    shot("now-playing-list")
    a11y.press_named(root, titles[1], role="list item")
    a11y.press(a11y.find(root, name="返回"))
    a11y.find(root, name=titles[1], role="label", timeout=20)
    before = a11y.value_of(progress)
    a11y.wait_until(lambda: a11y.value_of(progress) > before, timeout=20, what="the second episode to play")

    # Back on the album page: share the second episode.
    a11y.press(a11y.find(root, name="返回"))
    row = a11y.find(root, name=titles[1], role="list item")
    a11y.press(a11y.find(row, name="分享"))
    link_label = a11y.find(root, name="链接", timeout=20)
    a11y.wait_until(lambda: link_label.description != "", what="the link")
    link = link_label.description
    shot("share-dialog")
    m = re.fullmatch(r"https://" + re.escape(base) + r"/t/([A-Za-z0-9_-]+)", link)
    assert m, f"not a short link of the services: {link!r}"
    status, headers, _ = harness.https_get(link, ca, follow=False)
    assert status in (301, 302, 303, 307, 308), f"short link answered {status}"
    target = headers.get("Location") or headers.get("location")
    assert target and titles[1] in urllib.parse.unquote(target), f"short link leads to {target!r}"
    a11y.press(a11y.find(root, name="关闭"))

    # And download it: the file appears, complete.
    a11y.press(a11y.find(row, name="下载"))
    expected = os.path.getsize(os.path.join(content, "clips", "clip0.mp3")), \
        os.path.getsize(os.path.join(content, "clips", "clip1.mp3"))

    def complete():
        files = [f for f in os.listdir(downloads) if f.endswith(".mp3") and not f.startswith(".")]
        return files == [file_name] and os.path.getsize(os.path.join(downloads, file_name)) in expected

    a11y.wait_until(complete, timeout=30, what="the downloaded file")
    # The toast leads to the downloads panel, which lists the finished file.
    a11y.press_named(root, "查看下载")
    a11y.find(root, name="下载列表", role="label")
    a11y.find(root, name=file_name)
    shot("downloads-panel")
    leftovers = [f for f in os.listdir(downloads) if not f.endswith(".mp3")]
    assert not leftovers, f"partial files left: {leftovers}"


if __name__ == "__main__":
    main()
