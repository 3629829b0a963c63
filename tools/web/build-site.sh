#!/usr/bin/env bash
# Builds the web site of the game: the WebAssembly build (preset "web", Debian's Emscripten)
# and the site around it (the page, the content pack of a native build, icons, manifest,
# service worker, gzip copies) in build/web/app/web/site.
# Usage: tools/web/build-site.sh CONTENT_DIR [JOBS]
#   CONTENT_DIR  a native build's built content folder (build/release/content, build/dev/content)
#   JOBS         parallel compile jobs (default 2)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
content="$(cd "$1" && pwd)"
jobs="${2:-2}"
export NODE_PATH=/usr/share/nodejs
# The closure compiler (and the browser tests' driver) come pinned from npm.
if [[ ! -x "$root/tools/web/node_modules/.bin/google-closure-compiler" ]]; then
  echo "web: installing the pinned npm packages of tools/web (npm ci)"
  (cd "$root/tools/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$root"
if [[ ! -f build/web/CMakeCache.txt ]] ||
   ! grep -q "^BROVIK_WEB_CONTENT_DIR:PATH=$content\$" build/web/CMakeCache.txt; then
  echo "web: configuring (preset web, content from $content)"
  cmake --preset web -DBROVIK_WEB_CONTENT_DIR="$content" >/dev/null
fi
cmake --build --preset web -j "$jobs" --target brovik_site
