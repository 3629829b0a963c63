#!/bin/bash
# Runs the fuzz targets, each for a given time, a few at once.
#
#   cmake --preset fuzz && cmake --build --preset fuzz -j 4
#   fuzz/run.sh 300                 # every target for 300 s, 4 at a time
#   fuzz/run.sh 60 2 wav mesh       # two targets for 60 s, 2 at a time
#   MERGE=1 fuzz/run.sh 300         # then replace fuzz/corpus with a minimized merge
#
# Each target starts from its kept corpus (fuzz/corpus/<name>) with its dictionary
# (fuzz/dict/<name>.dict) and grows a working corpus in build/fuzz/work/<name>. Inputs that
# crash, leak, time out (over 1 s) or take more than 256 MB land in build/fuzz/findings/<name>/;
# the log of each run is build/fuzz/logs/<name>.log, whose last lines give the executions.
#
# The fuzzing runs in libFuzzer's fork mode: a child process fuzzes for a while and hands its
# findings and coverage back, then a fresh one goes on. Under AddressSanitizer one process
# that runs millions of inputs grows while its live heap stays small (seen: 259 MB resident
# with 28 MB of live heap after 3.1 million inputs, and no single input above 102 MB), so it
# would cross the 256 MB limit with no input to blame; each child's limit stays a fair test
# of the inputs it runs.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$root/build/fuzz"
seconds=${1:?usage: fuzz/run.sh SECONDS [JOBS] [TARGET...]}
jobs=${2:-4}
[ $# -ge 2 ] && shift 2 || shift $#
targets=${*:-$(ls "$here/corpus")}

mkdir -p "$build/work" "$build/findings" "$build/logs"
for target in $targets; do
    [ -x "$build/fuzz/fuzz_$target" ] || { echo "no fuzz_$target: build the fuzz preset" >&2; exit 1; }
done

run_one() {
    target=$1
    mkdir -p "$build/work/$target" "$build/findings/$target"
    dict="$here/dict/$target.dict"
    # ASan holds freed memory back for a while to catch late uses, and keeps the stack of every
    # allocation; over millions of runs through error paths (exceptions) both grow the RSS past
    # the limit with no leak of ours (a heaptrack run of the normal build shows none). A small
    # quarantine and short allocation stacks leave the limit to inputs that really eat memory;
    # rerun a finding by hand for full stacks.
    export ASAN_OPTIONS="quarantine_size_mb=16:malloc_context_size=4:${ASAN_OPTIONS:-}"
    set -- -fork=1 -ignore_crashes=0 -ignore_ooms=0 -ignore_timeouts=0 \
        -max_total_time="$seconds" -rss_limit_mb=256 -timeout=1 \
        -artifact_prefix="$build/findings/$target/"
    [ -f "$dict" ] && set -- "$@" -dict="$dict"
    # Runs from the build folder, so a stray file a target writes cannot land in the sources.
    (cd "$build" && "$build/fuzz/fuzz_$target" "$@" "$build/work/$target" "$here/corpus/$target") \
        >"$build/logs/$target.log" 2>&1 || echo "fuzz_$target stopped with a finding: see $build/logs/$target.log"
    # The last line of the fork mode's progress: executions, coverage, corpus and findings.
    grep -E "^#[0-9]+: cov:" "$build/logs/$target.log" | tail -n 1 | sed "s/^/$target: /" || true
    if [ "${MERGE:-0}" = 1 ]; then
        # A small set of inputs that reaches every edge the kept corpus and the run reached
        # (edges only, not hit counts, which would keep thousands) replaces the kept corpus;
        # the seeds from the real content (seed-*) and the reproducers of fixed faults
        # (regression-*) stay whatever they cover. The working
        # corpus keeps everything for the next run.
        merged="$build/merged/$target"
        rm -rf "$merged" && mkdir -p "$merged"
        "$build/fuzz/fuzz_$target" -set_cover_merge=1 -use_counters=0 -rss_limit_mb=256 -timeout=1 \
            "$merged" "$here/corpus/$target" "$build/work/$target" >>"$build/logs/$target.log" 2>&1
        cp "$here/corpus/$target"/seed-* "$here/corpus/$target"/regression-* "$merged"/ 2>/dev/null || true
        rm -rf "${here:?}/corpus/$target" && mv "$merged" "$here/corpus/$target"
    fi
}

export build here seconds
export -f run_one
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
