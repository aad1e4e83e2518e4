"""A long listening session, compressed: the real application against the
stand-in services, with short clips played at 4x, driven through the media
controls (playerctl), links handed to the running instance and the
accessibility bus. It changes items (auto-advance, next, previous, picks from
the album's list), seeks, cuts the services and brings them back, opens and
closes pages, downloads (some while the services are down), and samples the
process every interval: resident memory, open descriptors, threads, and (from
the application's ORVEL_STATS_FILE) the objects in the window's scene and the
picture cache on disk. Prints the samples as a table, writes them as CSV and a
plot (PNG, with gnuplot) beside the run, and checks the goals:

  - after the warm-up, resident memory grows by at most 5 %;
  - descriptors and threads come back to their warm-up level;
  - the listening position survives a quit and a restart at the end.

The full run (--scale 1: 2,000 item changes, 300 seeks, 100 cuts, 200 page
opens, 50 downloads) takes about an hour; ctest runs --scale 0.04.

  tests/e2e/with_display.sh dbus-run-session -- python3 bench/soak.py \\
      --app build/src/orvel --services build/services/orvel-services \\
      --scale 1 --out /tmp/soak
"""
import csv
import json
import os
import random
import signal
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import a11y  # noqa: E402
import harness  # noqa: E402

ALBUM_ID = 1105
CATEGORY_ID = 4000
PRESENTER = "sgjd"
FULL = {"items": 2000, "seeks": 300, "cuts": 100, "pages": 200, "downloads": 50}


def playerctl(*args):
    out = subprocess.run(["playerctl", "-p", "orvel", *args], capture_output=True, text=True, timeout=10)
    return out.stdout.strip()


def position():
    text = playerctl("position")
    try:
        return float(text)
    except ValueError:
        return -1.0


def link_for(path, key, record):
    return f"{path}?{key}=" + urllib.parse.quote(json.dumps(record, ensure_ascii=False, separators=(",", ":")))


class Sampler(threading.Thread):
    """Reads /proc/<pid> and the application's stats file every `interval` s."""

    def __init__(self, pid, stats_file, interval):
        super().__init__(daemon=True)
        self.pid, self.stats_file, self.interval = pid, stats_file, interval
        self.rows, self.phase = [], "warm-up"
        self.start_time = time.monotonic()
        self.stop = threading.Event()

    def sample(self):
        status = {}
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.strip()
        stats = {}
        try:
            with open(self.stats_file) as f:
                lines = f.read().splitlines()
            if lines:
                stats = json.loads(lines[-1])
        except (OSError, ValueError):
            pass
        row = {
            "s": round(time.monotonic() - self.start_time),
            "phase": self.phase,
            "rss_mb": round(int(status["VmRSS"].split()[0]) / 1024, 1),
            "fds": len(os.listdir(f"/proc/{self.pid}/fd")),
            "threads": int(status["Threads"]),
            "scene_objects": stats.get("sceneObjects", ""),
            "picture_cache_kb": stats.get("pictureCacheBytes", 0) // 1024 if stats else "",
        }
        self.rows.append(row)
        print("  ".join(f"{k}={v}" for k, v in row.items()), flush=True)
        return row

    def run(self):
        while not self.stop.wait(self.interval):
            try:
                self.sample()
            except (OSError, KeyError):
                return


def open_files(pid):
    """What the process holds open, by target (sockets and pipes by kind)."""
    held = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        kind = target.split(":")[0] if target.startswith(("socket:", "pipe:", "anon_inode:")) else target
        held[kind] = held.get(kind, 0) + 1
    return held


def plot(rows, out):
    data = os.path.join(out, "soak.dat")
    with open(data, "w") as f:
        for r in rows:
            f.write(f"{r['s']} {r['rss_mb']} {r['fds']} {r['threads']} {r['scene_objects'] or 0}\n")
    script = f"""
set terminal pngcairo size 1000,700
set output '{os.path.join(out, "soak.png")}'
set multiplot layout 2,2 title 'Soak: the application over the run'
set xlabel 'seconds'
plot '{data}' using 1:2 with lines title 'resident MB'
plot '{data}' using 1:3 with lines title 'descriptors'
plot '{data}' using 1:4 with lines title 'threads'
plot '{data}' using 1:5 with lines title 'scene objects'
unset multiplot
"""
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
        return os.path.join(out, "soak.png")
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"no plot: {e}")
        return None


def main():
    def extra(parser):
        parser.add_argument("--scale", type=float, default=0.04, help="share of the full run (1: about an hour)")
        parser.add_argument("--interval", type=float, default=0, help="seconds between samples (default: by scale)")
        parser.add_argument("--out", default="", help="folder for soak.csv and soak.png (default: none)")
        parser.add_argument("--seed", type=int, default=7)
        parser.add_argument("--memory-goal", type=float, default=5.0,
                            help="percent resident memory may grow after the warm-up (ctest's few minutes "
                                 "still hold the player's first-use growth, so it allows more)")
        parser.add_argument("--warm-up", type=float, default=0.25, help="share of the actions before the baseline")
        parser.add_argument("--pages-only", type=int, default=0, metavar="N",
                            help="only open and close N pages of each kind from the home page, nothing playing; "
                                 "the goal is then resident memory within 15 MiB of the first round's")
    args = harness.arguments(__doc__, extra)
    rnd = random.Random(args.seed)
    counts = {k: max(2, round(v * args.scale)) for k, v in FULL.items()}
    if args.pages_only:
        counts = {"pages": 3 * (args.pages_only + 1)}
    interval = args.interval or (60 if args.scale >= 0.5 else 5)
    done = {k: 0 for k in counts}
    recovered_by_hand = 0
    stalls = 0

    with harness.Session(args, "soak", clip_seconds=6, test_control=True) as run:
        # Played at 4x: an item changes by itself every 1.5 s.
        with open(os.path.join(run.prefs, "preferences.ini"), "a") as f:
            f.write("[int]\nPLAYBACK_SPEED_PERCENT=400\n")
        stats_file = os.path.join(run.work, "stats.jsonl")
        run.env.update(ORVEL_STATS_FILE=stats_file, ORVEL_STATS_INTERVAL_MS=str(int(interval * 1000)))
        albumjson = os.path.join(run.content, "cdn", "albumjson")
        with open(os.path.join(albumjson, f"{ALBUM_ID}.json"), encoding="utf-8") as f:
            songs = json.load(f)
        titles = [s.get("title") or s.get("albumtitle") for s in songs]
        album = {"id": ALBUM_ID, "name": songs[0]["albumName"], "songCount": len(songs)}
        with open(os.path.join(harness.SOURCE, "assets", "albumCategory.json"), encoding="utf-8") as f:
            category = next(c for c in json.load(f) if c["id"] == CATEGORY_ID)
        with open(os.path.join(albumjson, "artist.json"), encoding="utf-8") as f:
            presenter = next(a for a in json.load(f) if a["shortName"] == PRESENTER)
        album_link = link_for("/album", "album", album)
        pages = [
            (album_link, album["name"]),
            (link_for("/albumCategory", "albumCategory", category), category["name"]),
            ("/p?p=" + PRESENTER, presenter["name"]),
            ("/play", "播放进度"),
        ]

        if args.pages_only:
            # From the home page, nothing playing: the kinds a link opens.
            pages = pages[:3]
            app = run.start_app()
            root = a11y.application("orvel")
            a11y.find(root, name="电台节目", timeout=60)
        else:
            app = run.start_app(album_link)
            root = a11y.application("orvel")
            a11y.press_named(root, titles[0], role="list item", timeout=60)
            a11y.wait_until(lambda: playerctl("status") == "Playing", timeout=30, what="playback")
            # The play page opened over the album page: the album's list is where the picks are.
            a11y.back(root)
        sampler = Sampler(app.pid, stats_file, interval)

        def hand_over(link):
            subprocess.run([args.app, link], env=run.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)

        def playing_again(timeout=30):
            before = position()
            try:
                a11y.wait_until(lambda: playerctl("status") == "Playing" and position() != before,
                                timeout=timeout, what="playback")
                return True
            except AssertionError:
                return False

        def change_item():
            way = rnd.choice(["auto", "next", "previous", "pick"])
            title = playerctl("metadata", "xesam:title")
            if way == "next":
                playerctl("next")
            elif way == "previous":
                # At an item's start it goes back one, later to the start: either is a change.
                playerctl("previous")
                return
            elif way == "pick":
                a11y.press_named(root, rnd.choice(titles), role="list item", timeout=20)
                a11y.settled(root)
                if a11y.find_all(root, name="播放进度"):
                    a11y.back(root)
                return

            last = {"pos": position(), "since": time.monotonic()}

            def changed():
                nonlocal recovered_by_hand, stalls
                if playerctl("metadata", "xesam:title") != title:
                    return True
                now, pos = time.monotonic(), position()
                if pos > last["pos"] + 0.3:
                    last.update(pos=pos, since=now)
                elif now - last["since"] > 8:
                    # Neither moving nor ended: the listener skips it.
                    stalls += 1
                    last["since"] = now
                    playerctl("next")
                elif playerctl("status") != "Playing":
                    # An item that failed to load (a cut met it) stops the
                    # queue; the listener presses play.
                    recovered_by_hand += 1
                    playerctl("play")
                    last["since"] = now
                return False

            try:
                a11y.wait_until(changed, timeout=60, what=f"the item to change ({way})")
            except AssertionError:
                print(f"stuck: status {playerctl('status')!r}, title {playerctl('metadata', 'xesam:title')!r}, "
                      f"position {position()}, was {title!r}")
                raise

        def seek():
            playerctl("position", f"{rnd.uniform(0.2, 4.5):.2f}")

        def cut():
            nonlocal recovered_by_hand
            run.stop_services()
            time.sleep(rnd.uniform(0.5, 3))
            run.start_services(port=run.port)
            if not playing_again(20):
                # What a listener does when the stream has not come back by itself.
                recovered_by_hand += 1
                playerctl("play")
                assert playing_again(30), "playback did not recover after a cut"

        def open_page():
            link, mark = pages[done["pages"] % len(pages)]
            hand_over(link)
            a11y.find(root, name=mark, timeout=30)
            a11y.settled(root)
            a11y.back(root)
            if args.pages_only:
                a11y.find(root, name="电台节目", timeout=30)
            else:
                a11y.find(root, name=titles[0], role="list item", timeout=30)

        def download():
            row = a11y.find(root, name=rnd.choice(titles), role="list item", timeout=30)
            a11y.press(a11y.find(row, name="下载"))
            if done["downloads"] % 5 == 4:
                # Some while the services go away for a moment.
                run.stop_services()
                time.sleep(1.0)
                run.start_services(port=run.port)

        def keeps_place():
            nonlocal app
            playerctl("pause")
            a11y.wait_until(lambda: playerctl("status") == "Paused", what="the pause")
            title, pos = playerctl("metadata", "xesam:title"), position()
            app.send_signal(signal.SIGTERM)
            app.wait(30)
            app = run.start_app()
            a11y.wait_until(lambda: playerctl("metadata", "xesam:title") == title, timeout=60,
                            what="the queue to come back")
            a11y.wait_until(lambda: abs(position() - pos) <= 10, timeout=30, what="the position to come back")
            return True

        actions = {"items": change_item, "seeks": seek, "cuts": cut, "pages": open_page, "downloads": download}
        plan = [k for k, n in counts.items() for _ in range(n)]
        rnd.shuffle(plan)
        warm_up = len(pages) if args.pages_only else max(1, int(len(plan) * args.warm_up))
        started = time.monotonic()
        sampler.start()
        warm = None
        for i, kind in enumerate(plan):
            if i == warm_up:
                warm = sampler.sample()
                warm_files = open_files(app.pid)
                sampler.phase = "run"
            run.drive(lambda _root: actions[kind]())
            done[kind] += 1
            if not args.pages_only and playerctl("status") != "Playing":
                playerctl("play")
        # Quiet at the end: the pages are closed and the downloads done.
        sampler.phase = "idle"
        time.sleep(max(10, interval * 2))
        final = sampler.sample()
        final_files = open_files(app.pid)
        sampler.stop.set()
        elapsed = time.monotonic() - started

        # The place survives a quit and a restart.
        place_kept = None
        if not args.pages_only:
            place_kept = keeps_place()

        rows = sampler.rows
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            with open(os.path.join(args.out, "soak.csv"), "w", newline="") as f:
                writer = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
                writer.writeheader()
                writer.writerows(rows)
            picture = plot(rows, args.out)
            if picture:
                print(f"plot: {picture}")

    growth = final["rss_mb"] / warm["rss_mb"] - 1
    print(f"\nsoak: {elapsed / 60:.1f} min, done {done}, recovered by hand after a cut: {recovered_by_hand}, "
          f"items stalled (skipped by hand): {stalls}")
    print(f"resident: warm-up {warm['rss_mb']} MB, end {final['rss_mb']} MB ({growth * 100:+.1f} %, goal <= +{args.memory_goal:g} %)")
    print(f"descriptors: warm-up {warm['fds']}, end {final['fds']}; threads: warm-up {warm['threads']}, "
          f"end {final['threads']}; scene objects: warm-up {warm['scene_objects']}, end {final['scene_objects']}")
    print(f"place kept over a restart: {place_kept}")
    failures = []
    if args.pages_only:
        print(f"pages: {args.pages_only} of each kind after the first round; resident "
              f"{final['rss_mb'] - warm['rss_mb']:+.1f} MB (goal within 15 MiB)")
        if final["rss_mb"] - warm["rss_mb"] > 15 * 1.048576:
            failures.append(f"resident memory grew {final['rss_mb'] - warm['rss_mb']:.1f} MB over the page rounds")
    elif growth * 100 > args.memory_goal:
        failures.append(f"resident memory grew {growth * 100:.1f} %")
    # A pooled connection or worker may come and go: a few above the warm-up level is no leak.
    if final["fds"] > warm["fds"] + 4:
        more = {k: f"{warm_files.get(k, 0)} -> {n}" for k, n in final_files.items() if n > warm_files.get(k, 0)}
        failures.append(f"descriptors {warm['fds']} -> {final['fds']} ({more})")
    if final["threads"] > warm["threads"] + 2:
        failures.append(f"threads {warm['threads']} -> {final['threads']}")
    if failures:
        print("soak: FAILED: " + "; ".join(failures))
        sys.exit(1)
    print("soak: passed")


if __name__ == "__main__":
    main()
