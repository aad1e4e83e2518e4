"""End to end: the Bible tab's search in the real application, driven through
the accessibility bus. Searches "light" and opens the Genesis 1:3 result (the
chapter page "创世记 1" opens), searches "光", then types "约3:16" and goes.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/bible_search_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402
from bible_flow import open_bible_home  # noqa: E402
from home_flow import type_text  # noqa: E402

shot = None


def main():
    global shot
    args = harness.arguments(__doc__)
    with harness.Session(args, "bible-search") as run:
        shot = run.shot
        run.start_app()
        run.drive(run_flow)
        print("bible search flow: passed")


def run_flow(root):
    open_bible_home(root)
    field = a11y.find(root, name="搜索经文", timeout=20)

    # The first term also opens (and here builds) the index.
    type_text(field, "light")
    first = a11y.find(root, prefix="创世记 1:3 ", role="list item", timeout=60)
    a11y.find(root, prefix="共 ")
    shot("bible-search-light")
    a11y.press(first)
    a11y.find(root, name="创世记 1", role="label", timeout=20)
    shot("bible-search-opened")
    a11y.back(root)

    # One Chinese character: a scan, not the trigram index. The shipped verse
    # file may hold English only, and then nothing is found, said as such.
    field = a11y.find(root, name="搜索经文")
    type_text(field, "光")
    a11y.wait_until(lambda: a11y.find_all(root, prefix="创世记 1:3 ", role="list item")
                    or a11y.find_all(root, prefix="没有找到"), timeout=30, what="the answer to 光")
    shot("bible-search-guang")

    type_text(field, "约3:16")
    a11y.press_named(root, "前往 约翰福音 3:16", role="list item", timeout=30)
    a11y.find(root, name="约翰福音 3", role="label", timeout=20)
    shot("bible-search-reference")


if __name__ == "__main__":
    main()
