#!/bin/sh
# Our decoder beside libjpeg-turbo on the same pictures and the same processor, both natively on
# the host: ours built as tools/decoder-check builds it (g++, the release build's optimization),
# libjpeg-turbo as Debian's tjbench runs it (to 32-bit pixels, top-down, its accurate transform).
# Prints the megapixels per second of each over the pictures together, and their ratio.
#
#     bench/decoder-beside-libjpeg-turbo.sh FOLDER-OF-JPEGS
set -eu
folder=${1:?usage: decoder-beside-libjpeg-turbo.sh FOLDER-OF-JPEGS}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/shim/platform"
cp "$root/tools/decoder-check/SystemError.h" "$work/shim/platform/"
g++ -std=c++20 -O2 -I "$work/shim" -I "$root" "$here/NativeDecoderSpeed.cpp" "$root/platform/BaselineJpegDecoder.cpp" \
    -o "$work/ours"
ours=$("$work/ours" 21 "$folder"/*.jpg)

# tjbench measures one picture at a time: the pictures' time added up, by their pixels. Its last
# line: format, colour space, subsampling, width, height, ..., decompression in megapixels per second.
for picture in "$folder"/*.jpg; do
    cp "$picture" "$work/picture.jpg"
    (cd "$work" && tjbench picture.jpg -rgbx -quiet -nowrite -benchtime 1 -warmup 0.2) | awk 'NF >= 9 { line = $0 } END { print line }'
done | awk -v ours="$ours" -v folder="$folder" '
    { pixels += $5 * $6; seconds += $5 * $6 / ($NF * 1e6) }
    END {
        theirs = pixels / seconds / 1e6
        printf "decoder, natively on this processor, the pictures in %s together (megapixels per second):\n", folder
        printf "  ours %.1f, libjpeg-turbo (tjbench) %.1f: ours at x %.2f of its speed\n", ours, theirs, ours / theirs
    }'
