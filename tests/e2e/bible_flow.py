"""End to end: the real application against the stand-in services, driven
through the accessibility bus. Opens Genesis 1 by clicking through the book
grid and the chapter grid, then plays the chapter in each audio edition: each
choice opens the play page and the position advances.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/bible_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402

EDITIONS = ["汉语和合本-Delmar版", "ESV英文", "戏剧圣经"]
shot = None


def main():
    global shot
    args = harness.arguments(__doc__)
    with harness.Session(args, "bible") as run:
        shot = run.shot
        with open(os.path.join(harness.SOURCE, "assets", "bible_verse.json"), encoding="utf-8") as f:
            genesis1 = [v for v in json.load(f) if int(v["book"]) == 1 and int(v["chapter"]) == 1]
        run.start_app()
        run.drive(lambda root: run_flow(root, genesis1))
        console = run.console()
        for label in EDITIONS:
            assert label in console, f"the edition {label!r} was not written to the console"
        assert console.count("showSongPlayPage") == len(EDITIONS), "one hand-off per edition"
        with open(os.path.join(run.prefs, "preferences.ini"), encoding="utf-8") as f:
            stored = f.read()
        assert "BIBLE_TEXT_SIZE=18" in stored, f"the text size was not stored: {stored!r}"
        print("bible flow: passed")


def open_bible_home(root):
    """The Bible tab of the home page, when the home page has one."""
    a11y.wait_until(lambda: a11y.find_all(root, name="创世记") or a11y.find_all(root, name="中英文圣经"),
                    timeout=40, what="the home page")
    if not a11y.find_all(root, name="创世记"):
        a11y.press_named(root, "中英文圣经")
    if a11y.find_all(root, name="旧约") and not a11y.find_all(root, name="创世记"):
        a11y.press_named(root, "旧约")


def run_flow(root, genesis1):
    open_bible_home(root)
    a11y.find(root, name="创世记", role="list item", timeout=20)
    shot("bible-books-old")
    if a11y.find_all(root, name="新约"):
        a11y.press_named(root, "新约")
        a11y.find(root, name="马太福音", role="list item")
        shot("bible-books-new")
        a11y.press_named(root, "旧约")

    # Genesis, chapter 1, by presses as a listener's clicks.
    a11y.press_named(root, "创世记", role="list item")
    a11y.find(root, name="创世记", role="label")
    a11y.find(root, name="1", role="list item")
    shot("bible-chapters")
    # "下载全部" asks for the edition, then counts the whole book in it.
    a11y.press_named(root, "下载全部", role="push button")
    a11y.press_named(root, "下载全部：汉语和合本-Delmar版")
    question = re.compile(r"^下载 \d+ 集，(共 [\d.]+ (B|KB|MB)|大小未知)")
    a11y.wait_until(lambda: any(question.match(n.name) for n in a11y.find_all(root, role="label")),
                    timeout=30, what="the count and size of the book")
    shot("bible-download-all")
    a11y.press_named(root, "取消", role="push button")
    a11y.press_named(root, "1", role="list item")
    a11y.find(root, name="创世记 1", role="label")
    first = "1 " + genesis1[0]["con"]
    a11y.find(root, name=first, role="list item")
    shot("bible-verses")
    # A larger text, kept in the preference store for the next start.
    a11y.press_named(root, "放大字号", role="push button")

    progress = None
    for i, label in enumerate(EDITIONS):
        a11y.press_named(root, "选择音频版本", role="push button")
        item = a11y.find(root, name=label)
        if i == 2:
            shot("bible-edition-menu")
        a11y.press(item)
        # The play page opens on the chapter and plays it: the position advances.
        a11y.find(root, name="创世记 第1章", role="label", timeout=20)
        progress = a11y.find(root, name="播放进度")
        start = a11y.value_of(progress)
        a11y.wait_until(lambda: a11y.value_of(progress) > start + 0.01, timeout=25,
                        what=f"the chapter to play in {label}")
        if i == 0:
            shot("bible-play-page")
        a11y.press(a11y.find(root, name="返回"))
        # Back on the verse page, as it was.
        a11y.find(root, name=first, role="list item")


if __name__ == "__main__":
    main()
