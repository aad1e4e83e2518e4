#!/usr/bin/env python3
"""Start-up and memory of Orvel against a bare Qt Quick Controls Material
window with one text, in one run, on one private Xvfb display.

Starts (a) build/bench/bench_bare_window and (b) build/src/orvel against the
stand-in services (sample content with drawn pictures, made in a temporary
folder) several times each, alternately, after one unmeasured start of each.
Both programs mark their first swapped frame on stderr when ORVEL_STARTUP_TRACE
is set (CLOCK_MONOTONIC, the clock of time.monotonic_ns() here); Orvel also
marks the first frame after its first catalogue list loaded (the home page's
tabs, after the splash). Prints the medians of:
  - first frame: from spawning the process to its window's first frame;
  - home list: from spawning Orvel to the frame that shows its first list;
  - resident memory (VmRSS) 10 s after the home list (the bare window: 10 s
    after its first frame);
and the ratios Orvel / bare (goals: first frame <= 1.3, memory <= 1.3).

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


def one_start(command, env, wait_list, settle):
    """Starts `command`; returns (first frame s, home list s or None, RSS MiB)."""
    marks = {}
    seen = threading.Condition()
    spawned = time.monotonic_ns()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            errors="replace")

    def read():
        for line in proc.stderr:
            m = re.match(r"orvel-startup (\S+) (\d+)$", line.strip())
            if m:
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
    return first, listed, rss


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
                         ORVEL_PREFS_DIR=os.path.join(work, "prefs"), ORVEL_ASSETS_DIR=os.path.join(SOURCE, "assets"),
                         ORVEL_DOWNLOAD_DIR=os.path.join(work, "downloads"))

        # One unmeasured start of each: the page cache, the QML cache, the picture cache.
        one_start([bare], common, False, 1)
        one_start([orvel], orvel_env, True, 1)
        results = {"bare": [], "orvel": []}
        for i in range(args.runs):
            results["bare"].append(one_start([bare], common, False, args.settle))
            results["orvel"].append(one_start([orvel], orvel_env, True, args.settle))
            b, o = results["bare"][-1], results["orvel"][-1]
            print(f"run {i + 1}: bare first frame {b[0] * 1000:.0f} ms, {b[2]:.1f} MiB; "
                  f"orvel first frame {o[0] * 1000:.0f} ms, home list {o[1] * 1000:.0f} ms, {o[2]:.1f} MiB",
                  flush=True)
    finally:
        for proc in (services, xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                proc.wait(10)
        shutil.rmtree(work, ignore_errors=True)

    med = {k: [statistics.median(r[i] for r in v) if i != 1 or k == "orvel" else None for i in range(3)]
           for k, v in results.items()}
    frame_ratio = med["orvel"][0] / med["bare"][0]
    rss_ratio = med["orvel"][2] / med["bare"][2]
    print(f"\nmedians of {args.runs} starts each:")
    print(f"  first frame:   bare {med['bare'][0] * 1000:7.0f} ms   orvel {med['orvel'][0] * 1000:7.0f} ms   "
          f"ratio {frame_ratio:.2f} (goal <= 1.3)")
    print(f"  home list:     orvel {med['orvel'][1] * 1000:.0f} ms (its splash alone stays 2000 ms)")
    print(f"  memory {args.settle:.0f} s on: bare {med['bare'][2]:7.1f} MiB  orvel {med['orvel'][2]:7.1f} MiB  "
          f"ratio {rss_ratio:.2f} (goal <= 1.3)")
    return 0 if frame_ratio <= 1.3 and rss_ratio <= 1.3 else 1


if __name__ == "__main__":
    sys.exit(main())
