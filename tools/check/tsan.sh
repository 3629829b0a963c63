#!/usr/bin/env bash
# ThreadSanitizer over the tests whose code runs on more than one thread: the engine log (any
# thread may log), the append-only files (writers on several threads), the curl HTTP client
# (its completion thread) and the desktop device (xdg-open watched on a thread of its own), the
# access report against real servers on 127.0.0.1 and the development access server (a thread
# per connection), and the built app under TSan as the app tests and the privacy audit run it
# (its HTTP thread beside the main one). The local test ad network and every SDK stand-in run
# on the main thread (timers in the frame's Services phase), so their tests are not in here.
#
#   tools/check/tsan.sh            build/tsan, the binaries two at a time
#   JOBS=4 tools/check/tsan.sh     four at a time (and build with -j 4)
#
# Exits 0 when every binary passes with no ThreadSanitizer report; prints the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-2}
cd "$root"

targets=(engine_log_tests engine_settings_tests engine_platform_tests publisher_access_tests
         app_run_tests privacy_audit_tests)
binaries=(tests/engine/log/engine_log_tests tests/engine/settings/engine_settings_tests
          tests/engine/platform/engine_platform_tests tests/publisher/access/publisher_access_tests
          tests/app/app_run_tests tests/privacy/privacy_audit_tests)

cmake --preset tsan > /dev/null
cmake --build --preset tsan -j "$jobs" --target "${targets[@]}"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export BROVIK_SOURCE_DIR="$root"
export BROVIK_CONTENT_DIR="$root/build/tsan/content"
# exitcode: a binary with a report fails even if its tests passed; the apps the tests start
# inherit the options, so a report inside the app fails the test that ran it.
export TSAN_OPTIONS="suppressions=$root/tools/check/tsan.supp halt_on_error=0 exitcode=66 ${TSAN_OPTIONS:-}"

started=$(date +%s.%N)
printf '%s\n' "${binaries[@]}" | xargs -P "$jobs" -I{} sh -c \
  'b={}; log="$0/$(basename "$b").log"; ( cd build/tsan && ./"$b" ) > "$log" 2>&1; echo $? > "$log.rc"' "$logs"
finished=$(date +%s.%N)

status=0
for b in "${binaries[@]}"; do
  log="$logs/$(basename "$b").log"
  rc=$(cat "$log.rc")
  reports=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
  tests=$(grep -oE '^\[==========\] [0-9]+ tests? from' "$log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  printf '%-28s %4s tests  exit %-3s  %s TSan reports\n' "$(basename "$b")" "$tests" "$rc" "$reports"
  if [ "$rc" != 0 ] || [ "$reports" != 0 ]; then
    status=1
    grep -A40 -E 'WARNING: ThreadSanitizer|\[  FAILED  \]' "$log" | head -200
  fi
done
printf 'tsan: %.1f s for the runs (%s at a time)\n' "$(echo "$finished - $started" | bc)" "$jobs"
exit $status
