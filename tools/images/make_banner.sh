#!/usr/bin/env bash
# Draws the splash banner (a dawn sky over hills) with ImageMagick: our own picture.
set -euo pipefail
out=${1:-"$(dirname "$0")/../../assets/banner.jpg"}
w=1080 h=1920
convert -size ${w}x${h} gradient:'#0f1a3a'-'#f0a868' \
  \( -size ${w}x${h} xc:none -fill '#ffe7b0' -draw "circle 700,1250 700,1120" -blur 0x40 \) -composite \
  \( -size ${w}x${h} xc:none -fill '#ffd28a' -draw "circle 700,1250 700,1180" -blur 0x6 \) -composite \
  \( -size ${w}x${h} xc:none -fill '#2b2f4a' \
     -draw "path 'M 0,1450 Q 270,1300 540,1420 T 1080,1380 L 1080,1920 L 0,1920 Z'" \) -composite \
  \( -size ${w}x${h} xc:none -fill '#1a1d30' \
     -draw "path 'M 0,1600 Q 360,1480 720,1590 T 1080,1560 L 1080,1920 L 0,1920 Z'" \) -composite \
  -seed 7 -attenuate 0.15 +noise Gaussian -quality 85 "$out"
# The splash shows it blurred (a Gaussian of radius 10, deviation 3.3, at the
# default window's scale): blurred here once, so no blur shader is built at start.
blurred="$(dirname "$out")/banner_blur.jpg"
convert "$out" -gaussian-blur 10x3.3 -quality 85 "$blurred"
echo "wrote $out and $blurred"
