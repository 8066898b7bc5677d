#!/bin/sh
# Regenerates icon.png: a near-black rounded square with the white "V" mark of about.html
# (the mark's path scaled by 20/180 and centred). Needs ImageMagick.
set -eu
cd "$(dirname "$0")"
convert -size 32x32 xc:none \
  -fill '#111111' -draw 'roundrectangle 0,0 31,31 7,7' \
  -fill white -draw 'polygon 8,9.1 12.9,9.1 16,18.9 19.1,9.1 24,9.1 18.2,22.9 13.8,22.9' \
  -strip -define png:color-type=6 -define png:bit-depth=8 -interlace none PNG32:icon.png
