#!/usr/bin/env python3
"""Start-up of the real app: from the process's start to its title screen and first frames.

Headless (no drawing), from just before the process is started to the timeline's "title screen"
line: the game scene loaded from its binary form (scenes/game.bscene, as the app ships), and
again from its JSON alone (a copy of the content folder without the binary form), to show what
the binary form saves. Target: at most 40 ms with the binary form.

Runs the built app N times offscreen (--screenshot, a fresh data folder each time) and times,
from just before the process is started:
  splash  the first frame of the splash (the picture at 0 s of game time) read back;
  game    the first frame of the game scene (at 2.6 s of game time: the headless run simulates
          the splash's 2.6 s as fast as it goes) read back;
  exit    the whole run of the splash picture, process exit included.
A picture counts as taken when its PNG file appears in the folder; the encoding before the
file is opened is counted in (an upper bound for the frame itself), so each size is timed:
the phone's 720x1280 and a small one whose encoding costs next to nothing. Prints the
medians, and the targets: at most 150 ms to the splash, at most 1 s to the game scene.

    bench/app/startup_bench.py [--app build/release/app/brovik] [--runs 9]
                               [--sizes 720x1280,90x160] [--headless-only]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SPLASH_AT = "0"
GAME_SCENE_AT = "2.6"  # the game scene's first frame ("game scene up" in the timeline)
POLL_SECONDS = 0.0002


def shot_name(at):
    return "shot-%.2f.png" % float(at)


def time_to_picture(app, at, size, work):
    """Seconds from the start to the picture's file, and to the process's exit."""
    shots = os.path.join(work, "shots")
    data = os.path.join(work, "data")
    for folder in (shots, data):
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(shots)
    target = os.path.join(shots, shot_name(at))
    started = time.monotonic()
    process = subprocess.Popen(
        [app, "--screenshot", shots, "--at", at, "--size", size, "--data-dir", data],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = None
    while process.poll() is None:
        if seen is None and os.path.exists(target):
            seen = time.monotonic() - started
        time.sleep(POLL_SECONDS)
    exited = time.monotonic() - started
    if process.returncode != 0:
        sys.exit("%s exited with %d for --at %s" % (app, process.returncode, at))
    if seen is None:
        if not os.path.exists(target):
            sys.exit("%s drew no picture at %s s" % (app, at))
        seen = exited  # written in the last poll interval
    return seen, exited


TITLE_LINE = "title screen"
TITLE_TARGET_MS = 40


def time_to_title(app, content, work):
    """Seconds from the start of a headless run to its title screen line."""
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    command = [app, "--headless", "--seconds", "0.02", "--seed", "1", "--data-dir", data]
    if content:
        command += ["--content", content]
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
    seen = None
    for line in process.stdout:
        if seen is None and TITLE_LINE in line:
            seen = time.monotonic() - started
    process.wait()
    if process.returncode != 0:
        sys.exit("%s exited with %d in its headless run" % (app, process.returncode))
    if seen is None:
        sys.exit("%s printed no %r line" % (app, TITLE_LINE))
    return seen


def json_only_content(app, work):
    """A copy of the app's content folder without the binary scene files."""
    built = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(app))), "content")
    if not os.path.isdir(built):
        sys.exit("no content folder at %s" % built)
    copy = os.path.join(work, "content-json-only")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(built, copy, ignore=shutil.ignore_patterns("*.bscene"))
    return copy


def measure_title(app, runs):
    """Medians in milliseconds to the title screen: as shipped, and from the JSON alone."""
    with tempfile.TemporaryDirectory(prefix="brovik-startup-") as work:
        json_only = json_only_content(app, work)
        shipped, from_json = [], []
        time_to_title(app, None, work)  # warm the file cache
        time_to_title(app, json_only, work)
        for _ in range(runs):
            shipped.append(time_to_title(app, None, work))
            from_json.append(time_to_title(app, json_only, work))
    return [statistics.median(values) * 1000 for values in (shipped, from_json)]


def measure(app, size, runs):
    """Medians in milliseconds: splash picture, game-scene picture, splash run to exit."""
    splash, game, exits = [], [], []
    with tempfile.TemporaryDirectory(prefix="brovik-startup-") as work:
        time_to_picture(app, SPLASH_AT, size, work)  # warm the file cache
        for _ in range(runs):
            seen, exited = time_to_picture(app, SPLASH_AT, size, work)
            splash.append(seen)
            exits.append(exited)
            game.append(time_to_picture(app, GAME_SCENE_AT, size, work)[0])
    return [statistics.median(values) * 1000 for values in (splash, game, exits)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app", default="build/release/app/brovik")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--sizes", default="720x1280,90x160",
                        help="picture sizes, comma-separated; a small one shows what is left "
                             "once the PNG encoding costs next to nothing")
    parser.add_argument("--headless-only", action="store_true",
                        help="only the headless run to the title screen")
    args = parser.parse_args()
    if not os.access(args.app, os.X_OK):
        sys.exit("no app at %s (build the release preset first)" % args.app)
    print("startup_bench: %d runs of %s, medians" % (args.runs, args.app))
    shipped, from_json = measure_title(args.app, args.runs)
    print("startup_bench: headless    title screen %6.1f ms with the binary scene (target: at "
          "most %d ms), %6.1f ms from the JSON alone" % (shipped, TITLE_TARGET_MS, from_json))
    if args.headless_only:
        return
    for size in args.sizes.split(","):
        splash, game, exited = measure(args.app, size, args.runs)
        print("startup_bench: %-9s first splash picture %6.1f ms (offscreen, its PNG included; the window: first_present_bench.py), "
              "first game-scene frame %6.1f ms (target: at most 1000 ms), "
              "splash run to exit %6.1f ms" % (size, splash, game, exited))


if __name__ == "__main__":
    main()
