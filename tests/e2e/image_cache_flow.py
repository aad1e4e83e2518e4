"""End to end: pictures already shown are never fetched again. The real
application against the stand-in services (with drawn pictures and a request
log), driven through the accessibility bus: the home page, the "Delmar" tab's
grid of category pictures, a category's page (its picture as the header);
back, another tab, and the grid and the category again (no new picture
request); then a restart and the same road (no request for any picture the
first run fetched). Prints the counts.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/image_cache_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402
from harness import SOURCE  # noqa: E402

CATEGORY_ID = 4000


def visible_albums(folder, category_id):
    """The category's albums as the grid lists them: not hidden, by sort, stable."""
    albums = []
    for dirpath, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(".json"):
                continue
            try:
                with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                    data = json.load(f)
            except (OSError, ValueError):
                continue
            if isinstance(data, list):
                albums += [r for r in data if isinstance(r, dict) and r.get("albumCategoryId") == category_id
                           and "songCount" in r and "hidden" not in r]
    return sorted({a["id"]: a for a in albums}.values(), key=lambda a: (a.get("sort") is None, a.get("sort") or 0))


def pictures(run):
    """Picture requests so far: (path, status)."""
    return [(path, status) for method, path, status in run.requests()
            if method == "GET" and path.startswith("/cdn/img/")]


def settle(run, quiet=3.0, timeout=60):
    """Waits until no picture request has come for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    seen, since = len(pictures(run)), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.5)
        now = len(pictures(run))
        if now != seen:
            seen, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
    raise AssertionError("picture requests did not settle")


def open_grid(root, run, category, album):
    a11y.press_named(root, "Delmar", timeout=40)
    a11y.find(root, name=category["name"], timeout=30)
    settle(run)
    a11y.press_named(root, category["name"], timeout=30)
    a11y.find(root, name=album["name"], timeout=30)
    settle(run)


def main():
    args = harness.arguments(__doc__)
    with open(os.path.join(SOURCE, "assets", "albumCategory.json"), encoding="utf-8") as f:
        category = next(c for c in json.load(f) if c["id"] == CATEGORY_ID)
    with harness.Session(args, "image-cache", pictures=True, request_log=True) as run:
        albums = visible_albums(run.content, CATEGORY_ID)
        assert albums, "no album of the category in the sample content"
        counts = {}

        run.start_app()

        def first_run(root):
            a11y.find(root, name="电台节目", timeout=40)
            open_grid(root, run, category, albums[0])
            counts["first"] = pictures(run)
            run.shot("image-cache-grid")
            a11y.press_named(root, "返回")
            a11y.press_named(root, "电台节目", timeout=20)
            open_grid(root, run, category, albums[0])
            counts["again"] = pictures(run)[len(counts["first"]):]

        run.drive(first_run)
        run.stop_app()
        before = len(pictures(run))
        run.start_app()

        def second_run(root):
            a11y.find(root, name="电台节目", timeout=40)
            open_grid(root, run, category, albums[0])
            counts["restart"] = pictures(run)[before:]

        run.drive(second_run)

        fetched = {path for path, status in counts["first"] if status == "200"}
        refetched = sorted({path for path, _ in counts["restart"]} & fetched)
        print(f"picture requests: first showing {len(counts['first'])} ({len(fetched)} pictures), "
              f"grid opened again {len(counts['again'])}, after a restart {len(counts['restart'])} "
              f"({len(refetched)} of them already shown)")
        assert any("/category/" in path for path in fetched), f"the grid fetched no picture: {counts['first']}"
        assert not counts["again"], f"the grid opened again fetched {counts['again']}"
        assert not refetched, f"after a restart, pictures already shown were fetched again: {refetched}"
        print("image cache flow: passed")


if __name__ == "__main__":
    main()
