#!/usr/bin/env bash
# ./play started from another folder: relative --data-dir and --config are the caller's.
#   play_from_another_folder_test.sh <path of ./play> <preset already built>
set -euo pipefail
play="$1"
export BROVIK_PRESET="$2"
root="$(cd "$(dirname "$play")" && pwd)"
caller="$(mktemp -d)"
trap 'rm -rf "$caller"' EXIT
cd "$caller"
name="play-cwd-test-$$"
# An unknown group makes the config file's reader name it: proof that the file was read.
echo '{"probe": {}}' > "$name.json"

fail() { echo "FAIL: $*" >&2; echo "--- output:" >&2; cat "$caller/out.txt" >&2; exit 1; }

"$play" --data-dir "$name-data" --config "$name.json" --seconds 0.5 >out.txt 2>&1 ||
  fail "./play exited with $?"
[[ -f "$caller/$name-data/settings.json" ]] || fail "no settings file in the caller's $name-data"
[[ ! -e "$root/$name-data" ]] || { rm -rf "${root:?}/$name-data"; fail "data went to $root"; }
grep -q "config file '$name.json': unknown key 'probe' is ignored" out.txt ||
  fail "the caller's $name.json was not read"
if grep -q "cannot read config file" out.txt; then fail "the config file was not found"; fi

# An empty data folder is refused with a message naming the option.
if "$play" --data-dir '' >out.txt 2>&1; then fail "--data-dir '' was accepted"; fi
grep -q -- "--data-dir wants a folder, got an empty text" out.txt || fail "no message for ''"
echo "ok"
