"""End to end: the real application against the stand-in services, driven
through the accessibility bus. Opens a category link, then an album, and
plays; then opens a presenter by short name, reverses the order and plays.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/catalogue_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402

CATEGORY_ID = 4000
PRESENTER = "sgjd"
shot = None


def visible_albums(albums, category_id):
    """The category's albums as the page lists them: not hidden, by sort, stable."""
    mine = [a for a in albums if a.get("albumCategoryId") == category_id and "hidden" not in a]
    return sorted(mine, key=lambda a: (a.get("sort") is None, a.get("sort") or 0))


def link_for(path, key, record):
    return f"{path}?{key}=" + urllib.parse.quote(json.dumps(record, ensure_ascii=False, separators=(",", ":")))


def wait_playing(root):
    progress = a11y.find(root, name="播放进度", timeout=30)
    a11y.wait_until(lambda: a11y.value_of(progress) > 0.02, timeout=30, what="the position to advance")


def category_flow(category_name, album_name, first_song):
    def flow(root):
        # The category page over the home page: its header and its albums.
        a11y.find(root, name=category_name, timeout=40)
        a11y.find(root, name=album_name, role="list item", timeout=30)
        shot("album-category-detail")
        a11y.press_named(root, album_name, role="list item")
        a11y.find(root, name=first_song, role="list item", timeout=30)
        a11y.press_named(root, first_song, role="list item")
        wait_playing(root)
        shot("album-category-play")
    return flow


def presenter_flow(name, titles):
    def flow(root):
        # Opened by short name: the full header once the presenter is found.
        a11y.find(root, name=name, role="heading", timeout=40)
        a11y.find(root, name=titles[0], role="list item", timeout=30)
        shot("artist-detail")
        a11y.press_named(root, "倒序排列", role="push button")
        # Reversed: the other end of the list comes first.
        a11y.find(root, name="正序排列", role="push button", timeout=30)

        def top(title):
            node = a11y.find(root, name=title, role="list item", timeout=30)
            return node, node.queryComponent().getExtents(0).y

        def reversed_shown():
            return top(titles[-1])[1] < top(titles[0])[1]

        a11y.wait_until(reversed_shown, timeout=30, what="the reversed order")
        first = top(titles[-1])[0]
        a11y.press(first)
        wait_playing(root)
        shot("artist-play")
    return flow


def main():
    global shot
    args = harness.arguments(__doc__)
    with harness.Session(args, "catalogue") as run:
        shot = run.shot
        albumjson = os.path.join(run.content, "cdn", "albumjson")
        with open(os.path.join(harness.SOURCE, "assets", "albumCategory.json"), encoding="utf-8") as f:
            category = next(c for c in json.load(f) if c["id"] == CATEGORY_ID)
        with open(os.path.join(albumjson, "albums_dlm_otg.json"), encoding="utf-8") as f:
            album = visible_albums(json.load(f), CATEGORY_ID)[0]
        with open(os.path.join(albumjson, f"{album['id']}.json"), encoding="utf-8") as f:
            songs = json.load(f)
        first_song = songs[0].get("title") or songs[0].get("albumtitle")
        with open(os.path.join(albumjson, "artist.json"), encoding="utf-8") as f:
            presenter = next(a for a in json.load(f) if a["shortName"] == PRESENTER)
        with open(os.path.join(run.content, "cdn", "json", f"all_{PRESENTER}_songs.json"), encoding="utf-8") as f:
            # The page shows the presenter's file newest first: the file reversed.
            titles = [s["title"] for s in reversed(json.load(f))]

        run.start_app(link_for("/albumCategory", "albumCategory", category))
        run.drive(category_flow(category["name"], album["name"], first_song))
        run.stop_app()
        run.start_app("/p?p=" + PRESENTER)
        run.drive(presenter_flow(presenter["name"], titles))
        print("catalogue flow: passed")


if __name__ == "__main__":
    main()
