#!/bin/sh
# Draws the models' contact sheet again and copies it into docs/screenshots/models.png: the
# renderer's test of every built model (tests/content/model_sheet_test.cpp) writes it into
# the build folder.
#
#   tools/modelbuild/refresh_sheet.sh [PRESET]     (default: dev)
set -eu
preset=${1:-dev}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --build --preset "$preset" --target model_sheet_tests
ctest --preset "$preset" -R '^ModelSheet\.' --output-on-failure
cp "build/$preset/tests/content/shots/models.png" docs/screenshots/models.png
echo "docs/screenshots/models.png drawn again"
