#!/bin/sh
# Holds the JPEG decoder of this worktree against the one of another commit, both built natively
# on Linux (g++, and cjpeg for the pictures): the same pixels, or the same error code, for the
# fixtures, our pictures, a few hundred pictures made by cjpeg with random options, and many
# randomly damaged copies of all of those; then how fast each is. For changes to the decoder that
# must not change a single pixel.
#
#     tools/decoder-check/check.sh BASE [DAMAGED-COPIES-PER-SEED]
#
# BASE: a commit, e.g. the one before the change. Damaged copies that the two decode differently
# are written to the current folder.
set -eu
base=${1:?usage: check.sh BASE [DAMAGED-COPIES-PER-SEED]}
copies=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each decoder in a folder of its own, beside a stand-in for the Win32 error helpers.
mkdir -p "$work/shim/platform" "$work/base/platform" "$work/new/platform"
for folder in shim base new; do cp "$here/SystemError.h" "$work/$folder/platform/"; done
git -C "$root" show "$base:platform/BaselineJpegDecoder.cpp" > "$work/base/BaselineJpegDecoder.cpp"
for header in BaselineJpegDecoder.h Picture.h PictureRowSink.h; do
    git -C "$root" show "$base:platform/$header" > "$work/base/platform/$header" 2>/dev/null ||
        rm -f "$work/base/platform/$header"
done
cp "$root/platform/BaselineJpegDecoder.cpp" "$work/new/"

# Optimized as in the release build (CMakeLists.txt); the base as it was built in its time.
flags="-std=c++20 -O2 -Wall -Wextra -Werror"
g++ $flags -Dnimbora=nimbora_base -I "$work/base" -c "$work/base/BaselineJpegDecoder.cpp" -o "$work/base.o"
g++ $flags -fno-tree-loop-vectorize -I "$work/new" -I "$root" -c "$work/new/BaselineJpegDecoder.cpp" -o "$work/new.o"
g++ $flags -I "$work/shim" -I "$work" -I "$root" -c "$here/Driver.cpp" -o "$work/driver.o"
g++ "$work/driver.o" "$work/base.o" "$work/new.o" -o "$work/driver"

python3 "$here/make_corpus.py" "$work/corpus"
set -- "$root"/tests/fixtures/jpeg/*.jpg "$root"/resources/pictures/*.jpg
"$work/driver" compare "$@" "$work"/corpus/*.jpg
for seed in 1 2 3; do "$work/driver" damage "$seed" "$copies" "$@" "$work"/corpus/*.jpg; done
"$work/driver" speed 21 "$root"/resources/pictures/*.jpg
