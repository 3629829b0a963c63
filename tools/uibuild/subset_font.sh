#!/usr/bin/env bash
# Regenerates content/fonts/brovik-ui.ttf, the font of the user interface: the characters of
# content/source/ui/charset.txt taken from DejaVu Sans Bold (Latin letters, digits and
# punctuation) and Droid Sans Fallback (the Chinese characters), merged into one small font.
# The result is committed, so building and playing need neither the fonts nor fontTools; run
# this after adding characters to the charset (the build names any character a scene text
# uses that the font lacks).
#
# Needs the Debian packages fonts-dejavu-core, fonts-droid-fallback and python3-fonttools
# (Debian's fontTools is installed for /usr/bin/python3 only).
#
#   tools/uibuild/subset_font.sh [charset] [output]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
charset="${1:-$repo/content/source/ui/charset.txt}"
output="${2:-$repo/content/fonts/brovik-ui.ttf}"
latin=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
cjk=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
python=/usr/bin/python3

for file in "$latin" "$cjk" "$charset"; do
  [[ -f "$file" ]] || { echo "subset_font: $file is missing" >&2; exit 1; }
done
"$python" -c 'import fontTools' 2>/dev/null ||
  { echo "subset_font: fontTools is missing (apt-get install python3-fonttools)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Tables the merge cannot combine across the two fonts (layout features, kerning) and hinting
# (the atlas is rendered unhinted) are dropped; the glyph names are dropped to save space.
subset() {
  "$python" -m fontTools.subset "$1" --text-file="$charset" --output-file="$2" \
    --drop-tables+=GSUB,GPOS,GDEF,kern,MATH,vhea,vmtx \
    --no-glyph-names --notdef-outline --no-hinting --desubroutinize
}
subset "$latin" "$work/latin.ttf"
subset "$cjk" "$work/cjk.ttf"
# The merge needs both fonts on the same grid: Droid has 1000 units an em, DejaVu 2048.
"$python" -m fontTools.ttLib.scaleUpem --output-file="$work/cjk2048.ttf" "$work/cjk.ttf" 2048
"$python" -m fontTools.merge "$work/latin.ttf" "$work/cjk2048.ttf" --output-file="$work/merged.ttf"
# The merged font is a modified one: it gets a name of its own (the copyright notices stay).
"$python" - "$work/merged.ttf" "$output" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
names = font["name"]
for name_id, value in ((1, "Brovik UI"), (3, "Brovik UI"), (4, "Brovik UI"), (6, "BrovikUI")):
    names.setName(value, name_id, 3, 1, 0x409)
    names.setName(value, name_id, 1, 0, 0)
font.save(sys.argv[2])
PY
echo "subset_font: wrote $output ($(stat -c %s "$output") bytes)"
