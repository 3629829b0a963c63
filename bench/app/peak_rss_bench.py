#!/usr/bin/env python3
"""Peak resident memory of the whole app while the bot plays a few stages.

Runs the built app offscreen at the phone's size with the bot playing (--screenshot --bot),
drawing a picture every second of game time up to --seconds (the run ends after the last
one), in a fresh data folder, and reads the process's peak resident set (ru_maxrss) when it
exits. Where xvfb-run is installed it also plays that long in a real window under a virtual X
server, every frame drawn (--bot --seconds). For comparison it runs the same stages headless
without drawing (--headless). Prints each, and the target: at most 150 MB while playing.

    bench/app/peak_rss_bench.py [--app build/release/app/brovik] [--seconds 90]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

STAGE_SECONDS = 28  # about one stage of game time


def peak_rss_mb(command):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = process.stdout.read().decode(errors="replace")
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed:\n%s" % (" ".join(command), output[-2000:]))
    return usage.ru_maxrss / 1024.0, output


# Run inside the virtual X server: starts the app and prints its own peak RSS, so that the
# server's memory is not counted in.
WINDOWED_PLAY = """
import os, subprocess, sys
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(p.pid, 0)
if status:
    sys.exit(os.waitstatus_to_exitcode(status))
print(usage.ru_maxrss)
"""


def windowed_peak_rss_mb(app, seconds, size, data):
    if not shutil.which("xvfb-run"):
        return None
    width, height = size.split("x")
    result = subprocess.run(
        ["xvfb-run", "-a", "-s", "-screen 0 %sx%sx24" % (width, height), sys.executable, "-c",
         WINDOWED_PLAY, app, "--bot", "--seconds", str(seconds), "--size", size, "--data-dir",
         data], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("the windowed play failed:\n" + result.stdout[-2000:] + result.stderr[-2000:])
    return int(result.stdout.split()[-1]) / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app", default="build/release/app/brovik")
    parser.add_argument("--seconds", type=int, default=90)
    parser.add_argument("--size", default="720x1280")
    args = parser.parse_args()
    if not os.access(args.app, os.X_OK):
        sys.exit("no app at %s (build the release preset first)" % args.app)
    times = ",".join(str(t) for t in range(1, args.seconds + 1))
    with tempfile.TemporaryDirectory(prefix="brovik-rss-") as work:
        drawn, output = peak_rss_mb([
            args.app, "--screenshot", os.path.join(work, "shots"), "--at", times, "--bot",
            "--size", args.size, "--data-dir", os.path.join(work, "drawn")])
        cleared = output.count("stage clear")
        headless, _ = peak_rss_mb([
            args.app, "--headless", "--stages", str(max(1, cleared)), "--data-dir",
            os.path.join(work, "headless")])
        windowed = windowed_peak_rss_mb(args.app, args.seconds, args.size,
                                        os.path.join(work, "windowed"))
    print("peak_rss_bench: drawn offscreen at %s, %d s of game time (%d stages cleared): "
          "peak RSS %.1f MB (target: at most 150 MB)" % (args.size, args.seconds, cleared,
                                                         drawn))
    if windowed is not None:
        print("peak_rss_bench: in a window under Xvfb at %s, %d s of the game scene, every "
              "frame drawn: peak RSS %.1f MB (target: at most 150 MB)"
              % (args.size, args.seconds, windowed))
    print("peak_rss_bench: the same stages headless, nothing drawn: peak RSS %.1f MB"
          % headless)


if __name__ == "__main__":
    main()
