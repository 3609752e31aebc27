#!/bin/bash
# ./dev in a checkout reached through a symbolic link, from a folder with a space, a comma and a
# letter beyond ASCII in its path: its build folders name the checkout as it lies on disk, and the
# next command takes them as they are instead of making them anew (which costs a whole build).
# A project with nothing in it stands in for ours, so that this takes seconds. It runs inside the
# tests' Wine session: ./dev must end no session it did not start, or the tests beside it die.
#   dev-through-a-link.sh SOURCE-DIR
set -u
source_dir=$1
work=$(mktemp -d /tmp/nimbora-dev-link.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
checkout="$work/Nimbora tests, été/nimbora"
mkdir -p "$checkout/tools" || exit 1
cp "$source_dir/dev" "$checkout/" && cp -r "$source_dir/cmake" "$checkout/" && cp "$source_dir/tools/wine-session.sh" "$source_dir/tools/test-selection.sh" "$checkout/tools/" ||
    exit 1
printf 'cmake_minimum_required(VERSION 3.20)\nproject(stub NONE)\n' > "$checkout/CMakeLists.txt"
printf '#!/bin/sh\n' > "$checkout/tools/check-imports.sh" && chmod +x "$checkout/tools/check-imports.sh"
ln -s "$work/Nimbora tests, été" "$work/link"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A wineserver that notes what it is asked, for a session that ./dev is given but did not start.
mkdir -p "$work/bin" "$work/given-session"
printf '#!/bin/sh\necho "$WINEPREFIX $*" >> "%s"\n' "$work/wineserver-calls" > "$work/bin/wineserver"
chmod +x "$work/bin/wineserver"

cd "$work/link/nimbora" || exit 1
for run in 1 2; do
    PATH="$work/bin:$PATH" WINEPREFIX="$work/given-session" ./dev build > "$work/run-$run.out" 2>&1 ||
        { cat "$work/run-$run.out"; fail "./dev build (run $run) failed"; }
done
! grep -q -- "^$work/given-session .*-k" "$work/wineserver-calls" 2>/dev/null ||
    fail "./dev build ended the Wine session it was given: $(cat "$work/wineserver-calls")"
! grep -q "making it anew" "$work/run-2.out" || fail "the second command made the build folders anew: $(grep "making it anew" "$work/run-2.out")"
for cache in "$checkout"/build/*/CMakeCache.txt; do
    made_for=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
    [ "$made_for" = "$checkout" ] || fail "$cache names the checkout $made_for, not $checkout"
done
[ -n "$(ls "$checkout"/build/*/CMakeCache.txt 2>/dev/null)" ] || fail "./dev build made no build folder"
echo "$failures failed"
[ $failures -eq 0 ]
