"""End to end: "下载全部" on an album while one episode's host fails; the
others complete, the failed one is reported and downloads once tried again.
Then the services stop and the album plays from "已下载": the position
advances.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/offline_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import json
import os
import re
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402

ALBUM_ID = 1105


def main():
    args = harness.arguments(__doc__)
    with harness.Session(args, "offline", test_control=True, request_log=True) as run:
        songs, link = run.album(ALBUM_ID)
        run.start_app(link)
        run.drive(lambda root: run_flow(run, root, songs))
        print("offline flow: passed")


def control(run, path, body):
    status, _, reply = harness.https_post(f"https://{run.base}/__control{path}", run.ca, json.dumps(body).encode())
    assert status == 200, (status, reply)


def run_flow(run, root, songs):
    shot = run.shot
    titles = [s.get("title") or s.get("albumtitle") for s in songs]
    files = [s["albumtitle"] + ".mp3" for s in songs]
    a11y.find(root, name=titles[0], role="list item", timeout=40)

    # The dialog first: how many, how large (each host asked for its length).
    a11y.press_named(root, "下载全部", role="push button")
    question = re.compile(rf"^下载 {len(songs)} 集，共 [\d.]+ (KB|MB)？$")
    a11y.wait_until(lambda: any(question.match(n.name) for n in a11y.find_all(root, role="label")),
                    timeout=30, what="the count and size of the album")
    shot("download-all-dialog")

    # The last episode's host now fails (the lengths asked above name its path).
    audio = [p for (_, p, _) in run.requests() if p.endswith(".mp3")]
    failing = next(p for p in audio if p.endswith(os.path.basename(urllib.parse.urlsplit(songs[-1]["path"]).path)))
    control(run, "", {"path": failing, "status": 404})
    a11y.press_named(root, "开始下载", role="push button")

    # The panel follows the batch: the others complete, the failed one is named.
    a11y.find(root, name="下载列表", role="label", timeout=10)

    def stored():
        return sorted(f for f in os.listdir(run.downloads) if f.endswith(".mp3") and not f.startswith("."))

    a11y.wait_until(lambda: stored() == sorted(files[:-1]), timeout=60, what="the other episodes")
    a11y.find(root, prefix="下载失败：", timeout=30)
    a11y.find(root, name="全部重试", role="push button")
    shot("download-all-failed")

    # Tried again once the host is back: the whole album is there.
    control(run, "/reset", {})
    a11y.press_named(root, "重试", role="push button")
    a11y.wait_until(lambda: stored() == sorted(files), timeout=60, what="the failed episode, tried again")
    leftovers = [f for f in os.listdir(run.downloads) if not f.endswith(".mp3")]
    assert not leftovers, f"partial files left: {leftovers}"
    a11y.press_named(root, "关闭", role="push button")

    # No network: "已下载" (handed over by a second start) plays the album from its files.
    run.stop_services()
    second = subprocess.run([run.args.app, "/downloaded"], env=run.env, capture_output=True, text=True, timeout=20)
    assert second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr}"
    a11y.find(root, name="已下载", role="label", timeout=20)
    for title in titles:
        a11y.find(root, name=title, role="list item", timeout=20)
    shot("downloaded-page")
    a11y.press(a11y.find(root, name=titles[1], role="list item"))
    progress = a11y.find(root, name="播放进度", timeout=20)
    a11y.wait_until(lambda: a11y.value_of(progress) > 0.02, timeout=30, what="the position to advance offline")
    a11y.find(root, name=titles[1], role="label")
    shot("downloaded-playing")
    # The queue is the album's downloads in the album's order: next is the third.
    a11y.press_named(root, "下一首", role="push button")
    a11y.find(root, name=titles[2], role="label", timeout=20)
    before = a11y.value_of(progress)
    a11y.wait_until(lambda: a11y.value_of(progress) > before, timeout=30, what="the next file to play offline")

    # "设置" names the folder the files went to (further down on a small window).
    second = subprocess.run([run.args.app, "/settings"], env=run.env, capture_output=True, text=True, timeout=20)
    assert second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr}"
    a11y.find(root, name="简繁", timeout=20)
    shot("settings-page")
    if not run.args.window:
        a11y.find(root, name="下载文件夹：" + run.downloads, role="label")


if __name__ == "__main__":
    main()
