#!/usr/bin/env python3
"""From the process's start to the splash's first frame on screen, in a real window.

Runs the built app in a window (under a private Xvfb server when no display is set) with
--startup-report, which prints one line as soon as its first frame is presented (after the
swap): "brovik: start-up in ms: window ..., first frame presented at T". The time counted
here runs from just before the process is started to the moment that line is read, so the
program's loading, the window, the GL context, the content and the first frame are all in.
Two cases, N runs each:
  first launch  a new data folder every run (the device id and settings files are made, and
                made durable, on the way);
  later launch  the same data folder again, as a player starting the game a second time.
Prints the medians, the app's own phases of the median run, and the target: at most 150 ms.

    bench/app/first_present_bench.py [--app build/release/app/brovik] [--runs 9]
                                     [--size 540x960]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MARKER = "first frame presented at"


def start_display():
    """A display for the window: the caller's, else a private Xvfb (returned to stop later)."""
    if os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
        return None, dict(os.environ)
    if not shutil.which("Xvfb"):
        sys.exit("no display and no Xvfb (Debian package xvfb)")
    for number in range(90, 130):
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1080x1920x24",
                                   "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                env = dict(os.environ, DISPLAY=":%d" % number)
                return server, env
            time.sleep(0.01)
        server.kill()
    sys.exit("Xvfb did not start")


def time_to_first_present(app, size, data, env):
    """Seconds from the start to the marker line, and the app's own report line."""
    started = time.monotonic()
    process = subprocess.Popen(
        [app, "--startup-report", "--seconds", "0.05", "--size", size, "--data-dir", data],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    seen, report = None, ""
    for line in process.stdout:
        if seen is None and MARKER in line:
            seen = time.monotonic() - started
            report = line.strip()
    process.wait()
    if process.returncode != 0:
        sys.exit("%s exited with %d" % (app, process.returncode))
    if seen is None:
        sys.exit("%s printed no \"%s\" line: did a window open?" % (app, MARKER))
    return seen, report


def measure(app, size, runs, env, fresh):
    """The median in milliseconds and the report of the run nearest it."""
    timings = []
    with tempfile.TemporaryDirectory(prefix="brovik-present-") as work:
        data = os.path.join(work, "data")
        time_to_first_present(app, size, data, env)  # warms the file cache, makes the data
        for _ in range(runs):
            if fresh:
                shutil.rmtree(data, ignore_errors=True)
            timings.append(time_to_first_present(app, size, data, env))
    median = statistics.median(seconds for seconds, _ in timings)
    nearest = min(timings, key=lambda t: abs(t[0] - median))
    return median * 1000, nearest[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app", default="build/release/app/brovik")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--size", default="540x960")
    args = parser.parse_args()
    if not os.access(args.app, os.X_OK):
        sys.exit("no app at %s (build the release preset first)" % args.app)
    server, env = start_display()
    try:
        print("first_present_bench: %d runs of %s at %s, medians" % (args.runs, args.app,
                                                                     args.size))
        for name, fresh in (("first launch", True), ("later launch", False)):
            ms, report = measure(args.app, args.size, args.runs, env, fresh)
            print("first_present_bench: %-12s first splash frame on screen %6.1f ms "
                  "(target: at most 150 ms)" % (name, ms))
            print("first_present_bench:   the app's phases: %s" % report.replace("brovik: ", ""))
    finally:
        if server:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
