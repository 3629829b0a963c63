#!/usr/bin/env python3
"""Peak resident memory of the whole app while the bot plays a few stages.

Runs the built app offscreen at the phone's size with the bot playing (--screenshot --bot),
drawing a picture every second of game time up to --seconds (the run ends after the last
one), in a fresh data folder, and reads the process's peak resident set (ru_maxrss) when it
exits. For comparison it also runs the same stages headless without drawing (--headless).
Prints both, and the target: at most 150 MB while playing.

    bench/app/peak_rss_bench.py [--app build/release/app/brovik] [--seconds 90]
"""

import argparse
import os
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
    print("peak_rss_bench: drawn offscreen at %s, %d s of game time (%d stages cleared): "
          "peak RSS %.1f MB (target: at most 150 MB)" % (args.size, args.seconds, cleared,
                                                         drawn))
    print("peak_rss_bench: the same stages headless, nothing drawn: peak RSS %.1f MB"
          % headless)


if __name__ == "__main__":
    main()
