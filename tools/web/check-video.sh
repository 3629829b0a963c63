#!/usr/bin/env bash
# Builds the video clip decoder (engine/video with stb_image, header only) with Debian's
# Emscripten and with the host compiler, decodes the same frame of a shipped clip with both,
# and fails unless the two agree, so that the game's preview clips play in a browser as on a
# desktop.
# Usage: check-video.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src="$1"
work="$2"
. "$src/tools/web/require-emscripten.sh"
require_emscripten "$work" /usr/include/nlohmann /usr/include/stb/stb_image.h
# The file readers beside the decoders (LoadVideoClip, LoadAtlasImage) need the engine's POSIX
# file helpers, which are not built for the web: left undefined, and unused by the smoke.
sources=("$src"/engine/video/video_clip.cpp "$src"/engine/ui/atlas_image.cpp
         "$src"/engine/settings/utf8.cpp)
flags=(-std=c++20 -O1 -Wall -Wextra -Werror -I"$src" -isystem "$work/include")
clip="$src/content/videos/CrossPromo/Meadow.vclip"
em++ "${flags[@]}" -fexceptions -sNODERAWFS=1 -sERROR_ON_UNDEFINED_SYMBOLS=0 \
  "$src/tools/web/video_smoke.cpp" "${sources[@]}" -o "$work/video_smoke.js" 2> "$work/em.log" ||
  { cat "$work/em.log" >&2; exit 1; }
c++ "${flags[@]}" "$src/tools/web/video_smoke.cpp" "${sources[@]}" "$src"/engine/settings/file_io.cpp \
  "$src"/engine/settings/file_calls.cpp \
  -o "$work/video_smoke"
web=$(node --no-experimental-fetch "$work/video_smoke.js" "$clip" 17)
desktop=$("$work/video_smoke" "$clip" 17)
echo "web:     $web"
echo "desktop: $desktop"
[ "$web" = "$desktop" ]
