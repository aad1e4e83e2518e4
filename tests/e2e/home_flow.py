"""End to end from the home page: the real application against the stand-in
services, driven through the accessibility bus. Starts with no argument,
searches a Chinese term and opens an album and a presenter from the results,
and hands a second start's link to the running window.

It also takes the roads through the tab screens ("Delmar" -> category ->
album; "中英文圣经" -> book -> chapter -> edition) and opens the presenter's
page from the search results.

Run under a display and a session bus (ctest does):
  xvfb-run -a dbus-run-session -- /usr/bin/python3 tests/e2e/home_flow.py \
      --app build/src/orvel --services build/services/orvel-services
"""
import json
import os
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
import a11y  # noqa: E402
import harness  # noqa: E402
from harness import SOURCE, https_get  # noqa: E402

# Chinese terms to search; the first for which the services find a presenter
# and an album with episodes is used.
TERMS = ["穿越时空", "林晓光", "陈恩慈", "灵粮", "恩典"]
shot = None


def type_text(node, text):
    """Sets a text field's text: through the accessibility bus when the field
    offers editing there, otherwise as typed keys."""
    try:
        editable = node.queryEditableText()
        editable.setTextContents(text)
        return
    except (NotImplementedError, AttributeError):
        pass
    # Keys go to the focused window: give the field and its window the focus
    # first (a busy machine may not have done so yet), and again if nothing arrived.
    for _ in range(3):
        a11y.press(node)
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Orvel$", "windowfocus", "--sync"],
                       check=False, timeout=10)
        subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)
        try:
            a11y.wait_until(lambda: a11y.text_of(node) == text, timeout=5, what="the typed term")
            return
        except AssertionError:
            subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=False)
    raise AssertionError(f"could not type {text!r} into the field")


def wait_playing(root, timeout=30):
    progress = a11y.find(root, name="播放进度", timeout=timeout)
    start = a11y.value_of(progress)
    a11y.wait_until(lambda: a11y.value_of(progress) > max(start, 0.01), timeout=timeout,
                    what="the position to advance")


def back_to_home(root):
    for _ in range(8):
        if a11y.find_all(root, name="电台节目"):
            tabs = [n for n in a11y.find_all(root, name="电台节目") if a11y.showing(n)]
            if tabs:
                return
        a11y.back(root)
    raise AssertionError("the home page did not come back")


def json_lists(folder):
    for dirpath, _, files in os.walk(folder):
        for name in files:
            if name.endswith(".json"):
                try:
                    with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                        data = json.load(f)
                except (OSError, ValueError):
                    continue
                if isinstance(data, list):
                    yield os.path.join(dirpath, name), data


def pick_term(base, ca, content):
    for term in TERMS:
        url = f"https://{base}/search/api/app/song/filter-artist-album-song?filter=" + urllib.parse.quote(term)
        status, _, body = https_get(url, ca)
        if status != 200:
            continue
        reply = json.loads(body)
        albums = [a for a in reply.get("albums") or []
                  if os.path.exists(os.path.join(content, "cdn", "albumjson", f"{a['id']}.json"))]
        if reply.get("artists") and albums:
            return term, reply["artists"][0], albums[0]
    raise AssertionError("the services find no presenter and album for any of the terms")


def search_flow(root, content, base, ca):
    term, artist, album = pick_term(base, ca, content)
    a11y.press_named(root, "搜索", role="push button")
    field = a11y.find(root, name="Search Here")
    shot("search-empty")
    type_text(field, term)
    # The results: the presenter and the album the services found.
    artist_card = a11y.find(root, name=artist["name"], timeout=30)
    a11y.find(root, name=album["name"], timeout=10)
    shot("search-results")
    # An album from the results opens its detail and plays.
    a11y.press_named(root, album["name"])
    with open(os.path.join(content, "cdn", "albumjson", f"{album['id']}.json"), encoding="utf-8") as f:
        songs = json.load(f)
    first = songs[0].get("title") or songs[0].get("albumtitle")
    a11y.press_named(root, first, role="list item", timeout=40)
    wait_playing(root)
    # Back to the album, then to the results, each once its page has settled.
    a11y.back(root)
    a11y.find(root, name=first, role="list item")
    a11y.back(root)
    a11y.find(root, name="Search Here")
    a11y.settled(root)
    # The presenter from the results: its page, then its first episode.
    a11y.press_named(root, artist["name"], timeout=10)
    a11y.find(root, name=artist["name"], role="heading", timeout=30)
    items = [n for n in a11y.find_all(root, role="list item") if a11y.showing(n)]
    assert items, "the presenter's page lists no episode"
    a11y.press(items[0])
    wait_playing(root)
    del artist_card
    back_to_home(root)


def delmar_flow(root, content):
    with open(os.path.join(SOURCE, "assets", "albumCategory.json"), encoding="utf-8") as f:
        category = next(c for c in json.load(f) if c["id"] == 4000)
    albums = [rec for _, data in json_lists(content) for rec in data
              if isinstance(rec, dict) and rec.get("albumCategoryId") == 4000 and "songCount" in rec]
    assert albums, "no album of category 4000 in the sample content"
    a11y.press_named(root, "Delmar")
    a11y.press_named(root, category["name"], timeout=30)
    a11y.press_named(root, albums[0]["name"], timeout=30)
    with open(os.path.join(content, "cdn", "albumjson", f"{albums[0]['id']}.json"), encoding="utf-8") as f:
        songs = json.load(f)
    a11y.press_named(root, songs[0].get("title") or songs[0].get("albumtitle"), role="list item", timeout=40)
    wait_playing(root)
    back_to_home(root)


def bible_flow(root):
    a11y.press_named(root, "中英文圣经")
    a11y.press_named(root, "创世记", role="list item", timeout=30)
    a11y.press_named(root, "1", role="list item", timeout=30)
    a11y.find(root, name="创世记 1", role="label", timeout=30)
    a11y.press_named(root, "选择音频版本", role="push button")
    a11y.press_named(root, "ESV英文", timeout=30)
    wait_playing(root, timeout=40)
    back_to_home(root)


def second_start_flow(root, app_binary, env, content):
    album_id = 1105
    with open(os.path.join(content, "cdn", "albumjson", f"{album_id}.json"), encoding="utf-8") as f:
        songs = json.load(f)
    album = {"id": album_id, "name": songs[0]["albumName"], "songCount": len(songs)}
    link = "/album?album=" + urllib.parse.quote(json.dumps(album, ensure_ascii=False, separators=(",", ":")))
    second = subprocess.run([app_binary, link], env=env, capture_output=True, text=True, timeout=20)
    assert second.returncode == 0, f"the second start ended with {second.returncode}: {second.stderr}"
    a11y.find(root, name=songs[0].get("title") or songs[0].get("albumtitle"), role="list item", timeout=30)
    shot("second-start-album")
    back_to_home(root)
    # Audio plays: the back request on the home page only shows the reminder.
    a11y.find(root, name="正在播放", timeout=10)
    shot("home-playing")
    # The reminder shows for 3 s; on a busy machine one walk of the accessible
    # tree can take about that long, so a walk may miss it: Escape again then.
    for attempt in range(3):
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        try:
            a11y.find(root, prefix="音频播放中...", timeout=5)
            break
        except a11y.NotFound:
            if attempt == 2:
                raise
    shot("home-back-toast")
    a11y.find(root, name="电台节目")


def main():
    global shot
    args = harness.arguments(__doc__)
    with harness.Session(args, "home") as run:
        shot = run.shot
        run.start_app()

        def flow(root):
            # The home page after the splash, on its first tab.
            a11y.find(root, name="电台节目", timeout=40)
            a11y.find(root, name="Orvel", role="label")
            shot("home-radio")
            for label, name in (("Delmar", "home-delmar"), ("中英文圣经", "home-bible"), ("更多", "home-more"),
                                ("电台节目", None)):
                a11y.press_named(root, label)
                if name:
                    shot(name)
            search_flow(root, run.content, run.base, run.ca)
            delmar_flow(root, run.content)
            bible_flow(root)
            second_start_flow(root, args.app, run.env, run.content)

        run.drive(flow)
        print("home flow: passed")


if __name__ == "__main__":
    main()
