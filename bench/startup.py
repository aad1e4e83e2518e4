#!/usr/bin/env python3
"""Start-up and memory of Orvel against a bare Qt Quick Controls Material
window with one text, in one run, on one private Xvfb display.

Starts (a) build/bench/bench_bare_window and (b) build/src/orvel against the
stand-in services (sample content with drawn pictures, made in a temporary
folder), after one unmeasured start of each, in two rounds of alternate starts:
  1. one after another, each ended soon after its first frame: the first frame;
  2. each staying up for the settle time (10 s): the home list and the memory,
     and the first frame again, now of starts that follow the other program's
     idle settle time.
Both programs mark their first swapped frame on stderr when ORVEL_STARTUP_TRACE
is set (CLOCK_MONOTONIC, the clock of time.monotonic_ns() here), and the points
of their start-up on the way to it; Orvel also marks the first frame after its
first catalogue list loaded (the home page's tabs, after the splash). Prints
the medians of:
  - first frame: from spawning the process to its window's first frame;
  - home list: from spawning Orvel to the frame that shows its first list;
  - resident memory (VmRSS) 10 s after the home list (the bare window: 10 s
    after its first frame);
the ratios Orvel / bare (goals: first frame <= 1.3, memory <= 1.3), and the
first frame by phase with the pages each program read from disk by then.

The first-frame goal is judged on round 1. In round 2 a machine that takes
back memory from idle programs (page cache the kernel reclaims, as on the
build machine) has dropped some of Orvel's own pages, while the bare window's
pages are Qt's, which Orvel's run just used: its first frames then say more
about that machine than about either program. The pages read are printed to
show it.

    dbus-run-session -- python3 bench/startup.py --build build [--runs 7] [--content DIR]

Each Orvel start is a returning listener's: the preference store and the
picture cache are kept from one start to the next (the unmeasured first start
fills them). The exit code is 0 when both goals are met.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def start_xvfb(size="1280x800x24"):
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    if not display:
        proc.kill()
        raise SystemExit("Xvfb did not start")
    return proc, ":" + display


def start_services(binary, state, content):
    proc = subprocess.Popen([binary, "--port", "0", "--state", state, "--content", content],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    port = ca = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and (port is None or ca is None):
        line = proc.stdout.readline()
        if not line:
            break
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        port = int(m.group(1)) if m else port
        m = re.search(r"CA file: (.+)", line)
        ca = m.group(1).strip() if m else ca
    if port is None or ca is None:
        proc.kill()
        raise SystemExit("the services did not start")
    # Keep reading so the services never block on a full pipe.
    threading.Thread(target=lambda: proc.stdout.read(), daemon=True).start()
    return proc, port, ca


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def major_faults(pid):
    """Pages the process had to read from disk so far (its major faults)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[9])
    except (OSError, IndexError, ValueError):
        return None


def one_start(command, env, wait_list, settle):
    """Starts `command`; returns (first frame s, home list s or None, RSS MiB, {mark: s after spawn})."""
    marks = {}
    seen = threading.Condition()
    spawned = time.monotonic_ns()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            errors="replace")

    def read():
        for line in proc.stderr:
            m = re.match(r"orvel-startup (\S+) (\d+)$", line.strip())
            if m:
                if m.group(1) == "first-frame" and "faults" not in marks:
                    marks["faults"] = major_faults(proc.pid)
                with seen:
                    marks.setdefault(m.group(1), int(m.group(2)))
                    seen.notify_all()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    wanted = "first-list" if wait_list else "first-frame"
    try:
        with seen:
            if not seen.wait_for(lambda: wanted in marks or proc.poll() is not None, timeout=90):
                raise RuntimeError(f"{command[0]}: no {wanted} mark in 90 s")
        if wanted not in marks:
            raise RuntimeError(f"{command[0]} ended with {proc.returncode} before its {wanted} mark")
        time.sleep(settle)
        rss = rss_kib(proc.pid) / 1024
    finally:
        proc.terminate()
        try:
            proc.wait(15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    first = (marks["first-frame"] - spawned) / 1e9
    listed = (marks["first-list"] - spawned) / 1e9 if "first-list" in marks else None
    faults = marks.pop("faults", None)
    phases = {name: (t - spawned) / 1e9 for name, t in marks.items()}
    phases["faults"] = faults
    return first, listed, rss, phases


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"), help="the build folder")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--settle", type=float, default=10.0, help="seconds before reading the resident memory")
    ap.add_argument("--content", help="a content tree made by tools/sample/generate.py (default: made here)")
    args = ap.parse_args()

    bare = os.path.join(args.build, "bench", "bench_bare_window")
    orvel = os.path.join(args.build, "src", "orvel")
    services_bin = os.path.join(args.build, "services", "orvel-services")
    for binary in (bare, orvel, services_bin):
        if not os.access(binary, os.X_OK):
            raise SystemExit(f"not built: {binary}")
    if not shutil.which("Xvfb"):
        raise SystemExit("Xvfb is needed")

    work = tempfile.mkdtemp(prefix="orvel-startup-")
    xvfb = services = None
    try:
        content = args.content
        if not content:
            content = os.path.join(work, "content")
            print("making the sample content with pictures (about a minute) ...", flush=True)
            subprocess.run([sys.executable, os.path.join(SOURCE, "tools/sample/generate.py"), "--no-audio",
                            "--assets", os.path.join(work, "assets"), "--content", content],
                           check=True, stdout=subprocess.DEVNULL)
        services, port, ca = start_services(services_bin, os.path.join(work, "state"), content)
        xvfb, display = start_xvfb()
        os.makedirs(os.path.join(work, "prefs"))
        common = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", ORVEL_STARTUP_TRACE="1",
                      XDG_CACHE_HOME=os.path.join(work, "cache"))
        common.pop("WAYLAND_DISPLAY", None)
        orvel_env = dict(common, ORVEL_HOSTS=f"127.0.0.1:{port}", ORVEL_CA_FILE=ca,
                         ORVEL_PREFS_DIR=os.path.join(work, "prefs"), ORVEL_DATA_DIR=os.path.join(work, "data"),
                         ORVEL_ASSETS_DIR=os.path.join(SOURCE, "assets"),
                         ORVEL_DOWNLOAD_DIR=os.path.join(work, "downloads"))

        # One unmeasured start of each: the page cache, the QML cache, the picture cache.
        one_start([bare], common, False, 1)
        one_start([orvel], orvel_env, True, 1)
        # First frames of starts one after another, each ended soon after its
        # first frame: both programs' pages are as warm as a start can find them.
        quick = {"bare": [], "orvel": []}
        for i in range(args.runs):
            quick["bare"].append(one_start([bare], common, False, 0.3))
            quick["orvel"].append(one_start([orvel], orvel_env, False, 0.3))
            b, o = quick["bare"][-1], quick["orvel"][-1]
            print(f"start {i + 1}: first frame bare {b[0] * 1000:.0f} ms, orvel {o[0] * 1000:.0f} ms", flush=True)
        # Memory, and the home list, of starts that each stay up for the settle
        # time; their first frames come after the other program's settle time.
        results = {"bare": [], "orvel": []}
        for i in range(args.runs):
            results["bare"].append(one_start([bare], common, False, args.settle))
            results["orvel"].append(one_start([orvel], orvel_env, True, args.settle))
            b, o = results["bare"][-1], results["orvel"][-1]
            print(f"run {i + 1}: bare first frame {b[0] * 1000:.0f} ms ({b[3]['faults']} pages read), {b[2]:.1f} MiB; "
                  f"orvel first frame {o[0] * 1000:.0f} ms ({o[3]['faults']} pages read), home list {o[1] * 1000:.0f} ms, "
                  f"{o[2]:.1f} MiB",
                  flush=True)
    finally:
        for proc in (services, xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                proc.wait(10)
        shutil.rmtree(work, ignore_errors=True)

    def median_ms(runs, key=lambda r: r[0]):
        return statistics.median(key(r) for r in runs) * 1000

    frame = {k: median_ms(v) for k, v in quick.items()}
    spaced = {k: median_ms(v) for k, v in results.items()}
    rss = {k: statistics.median(r[2] for r in v) for k, v in results.items()}
    frame_ratio = frame["orvel"] / frame["bare"]
    rss_ratio = rss["orvel"] / rss["bare"]
    print(f"\nmedians of {args.runs} starts each:")
    print(f"  first frame:   bare {frame['bare']:7.0f} ms   orvel {frame['orvel']:7.0f} ms   "
          f"ratio {frame_ratio:.2f} (goal <= 1.3; starts one after another)")
    print(f"  first frame, starts {args.settle:.0f} s apart: bare {spaced['bare']:.0f} ms   orvel {spaced['orvel']:.0f} ms   "
          f"ratio {spaced['orvel'] / spaced['bare']:.2f}")
    print(f"  home list:     orvel {median_ms(results['orvel'], lambda r: r[1]):.0f} ms "
          f"(its splash alone stays 2000 ms)")
    print(f"  memory {args.settle:.0f} s on: bare {rss['bare']:7.1f} MiB  orvel {rss['orvel']:7.1f} MiB  "
          f"ratio {rss_ratio:.2f} (goal <= 1.3)")
    # Where the time to the first frame goes: from the spawn to main(), the
    # setup before the QML load, the QML load (the window and its first page
    # made), and from there to the first frame swapped; and how many pages each
    # had to read from disk by then (memory the system took back while it was
    # not running).
    steps = [("main", "start to main()"), ("qml-load", "before the QML load"),
             ("qml-loaded", "QML load"), ("first-frame", "to the first frame")]
    for title, rounds in (("one after another", quick), (f"{args.settle:.0f} s apart", results)):
        print(f"  first frame by phase, starts {title} (medians, ms):")
        for k in ("bare", "orvel"):
            cells, before = [], None
            for mark, label in steps:
                if not all(mark in r[3] for r in rounds[k]):
                    break
                took = [r[3][mark] - (r[3][before] if before else 0.0) for r in rounds[k]]
                cells.append(f"{label} {statistics.median(took) * 1000:.0f}")
                before = mark
            faults = [r[3]["faults"] for r in rounds[k] if r[3].get("faults") is not None]
            if faults:
                cells.append(f"pages read from disk by then {statistics.median(faults):.0f}")
            print(f"    {k:5}  " + ", ".join(cells))
    return 0 if frame_ratio <= 1.3 and rss_ratio <= 1.3 else 1


if __name__ == "__main__":
    sys.exit(main())
