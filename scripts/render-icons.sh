#!/usr/bin/env bash
# Renders the PNG sizes of the icons from their SVG drawings (needs rsvg-convert, from
# librsvg2-bin). The PNGs are kept in the tree, so building needs no renderer.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../data/icons/hicolor" && pwd)
for svg in "$icons"/scalable/apps/*.svg; do
  name=$(basename "$svg" .svg)
  for size in 48 128; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$icons/${size}x${size}/apps/$name.png"
  done
done
