# Sourced by the web checks: stops with a clear message where Debian's Emscripten is missing,
# and makes WORK_DIR/include with links to just the header-only libraries named, so that em++
# never sees the host's whole include tree.
# Usage: . require-emscripten.sh WORK_DIR HEADER_PATH...
require_emscripten() {
  local work=$1
  shift
  if ! command -v em++ >/dev/null; then
    echo "em++ not found: install the emscripten package (tools/setup/debian-packages.txt)" >&2
    exit 1
  fi
  mkdir -p "$work/include"
  local header
  for header in "$@"; do
    ln -sfn "$header" "$work/include/$(basename "$header")"
  done
}
