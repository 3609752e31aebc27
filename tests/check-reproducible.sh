#!/bin/sh
# Builds the release program twice: in the reference folder (kept between runs, so usually
# built long before) and from a copy of the sources in a fresh folder elsewhere. The two must
# be the same, byte for byte, so that anyone can check a download against a build of their own:
# no build time, no path of the sources or of the build, nothing from the order of files.
# The fresh build takes most of the time, so a program found reproducible is remembered, with
# the tools that built it, and is not built again until it or the tools change.
#   check-reproducible.sh SOURCE-FOLDER TOOLCHAIN-FILE REFERENCE-BUILD-FOLDER
set -eu
source=$1 toolchain=$2 reference=$3
product="Nimbora 11 demo.exe"
verified=$reference/reproducible-programs

# A build takes a minute on a quiet machine and many more on a busy one; it hangs only where it stops
# going forward: no step of it ends (a file compiled, a program linked) for five minutes, stretched
# by the machine's measured slowness (NIMBORA_TIME_SCALE). One file takes seconds.
stall_limit_s=$((300 * ${NIMBORA_TIME_SCALE:-1}))
watched() {  # command...
    local log pid said=0 now last
    log=$(mktemp)
    "$@" > "$log" 2>&1 &
    pid=$!
    last=$(date +%s)
    while kill -0 "$pid" 2>/dev/null; do
        now=$(date +%s)
        if [ "$(wc -c < "$log")" != "$said" ]; then
            said=$(wc -c < "$log") last=$now
        elif [ $((now - last)) -gt "$stall_limit_s" ]; then
            kill "$pid"
            echo "the build went no further for $stall_limit_s s: $*" >&2
            tail -n 5 "$log" >&2
            rm -f "$log"
            return 1
        fi
        sleep 1
    done
    wait "$pid" || { cat "$log" >&2; rm -f "$log"; return 1; }
    rm -f "$log"
}

build() {  # source folder, build folder
    [ -f "$2/CMakeCache.txt" ] ||
        watched cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
              -DNIMBORA_BUILD_TESTS=OFF
    watched cmake --build "$2" --target nimbora_launcher -j "$(nproc)"
}

build "$source" "$reference"
tool_versions() {
    for tool in $(sed -n 's/^set(CMAKE_\(CXX\|RC\)_COMPILER "\(.*\)")$/\2/p' "$reference"/CMakeFiles/*/CMake*Compiler.cmake) \
                $(sed -n 's/^CMAKE_LINKER:FILEPATH=//p' "$reference/CMakeCache.txt"); do
        "$tool" --version | head -n 1
    done | tr '\n' ' '
}
key="$(sha256sum < "$reference/bin/$product" | cut -d ' ' -f 1) $(tool_versions)"
if grep -qxF "$key" "$verified" 2>/dev/null; then
    echo "$product was found reproducible before: ${key%% *}"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The sources without their build folders and version control; at another depth, so that a
# path in the program would also move what follows it.
copy=$work/another/copy/of/the/sources
mkdir -p "$copy"
tar -C "$source" --exclude=./build --exclude-vcs --exclude-tag-all=CMakeCache.txt -cf - . | tar -C "$copy" -xf -
build "$copy" "$work/build"

cmp -l "$reference/bin/$product" "$work/build/bin/$product" | head -n 20 >&2 || true
cmp -s "$reference/bin/$product" "$work/build/bin/$product" || {
    echo "two builds of the same sources differ (byte offset, then octal values)" >&2
    exit 1
}
echo "$key" >> "$verified"
echo "$product is the same in both builds: ${key%% *}"
