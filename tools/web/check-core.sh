#!/usr/bin/env bash
# Builds the engine core with Debian's Emscripten and runs a smoke program under Node, so that
# the core stays buildable for the web (no threads, the experimental coroutine header).
# Usage: check-core.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src="$1"
work="$2"
. "$src/tools/web/require-emscripten.sh"
require_emscripten "$work" /usr/include/glm /usr/include/nlohmann
sources=("$src"/engine/core/*.cpp "$src"/engine/math/*.cpp "$src"/engine/log/*.cpp)
em++ -std=c++20 -fexceptions -O1 -Wall -Wextra -Werror -Wno-deprecated-experimental-coroutine \
  -I"$src" -isystem "$work/include" \
  "$src/tools/web/core_smoke.cpp" "${sources[@]}" -o "$work/core_smoke.js"
node --no-experimental-fetch "$work/core_smoke.js"
