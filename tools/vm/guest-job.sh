#!/bin/bash
# Runs inside the emulated machine, as root, in a copy of the host's file system: 32-bit Wine on
# a private X display, the 32-bit tests, and the results written to the exchange folder, where the
# host reads them. The host describes the job in job.env there.
set -u
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
here=$(dirname "$0")
exchange=/run/nimbora/exchange
# shellcheck source=/dev/null
. "$exchange/job.env"

step() { printf '%s\n' "$*" > "$exchange/step"; }
fail() { printf '%s\n' "$*" > "$exchange/guest-error"; exit 1; }

step "starting X"
Xvfb :7 -screen 0 1600x1280x24 -nolisten tcp 2>/dev/null &
for _ in $(seq 600); do [ -S /tmp/.X11-unix/X7 ] && break; sleep 0.1; done
[ -S /tmp/.X11-unix/X7 ] || fail "Xvfb did not start in the emulated machine"
export DISPLAY=:7

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "$PREFIX_DIR" ]; then
    # The host's cached prefix, seen through the machine's writable layer: the tests change it
    # only in the machine's memory.
    export WINEPREFIX=$PREFIX_DIR
else
    step "creating a Wine prefix"
    export WINEPREFIX=/root/wineprefix
    "$here/make-prefix.sh" "$exchange/prefix.tar" || fail "making the Wine prefix failed in the emulated machine"
fi

# The tests that change Wine's settings (the screen's density; the screen itself) have prefixes of
# their own at the paths they were built with: each another writable layer over the same prefix.
layered_prefix() {  # path, whose
    local layer=/tmp/$2-prefix-layer lower=$WINEPREFIX
    mkdir -p "$1" "$layer/upper" "$layer/work"
    [ -n "$PREFIX_DIR" ] && lower=/run/nimbora/host$PREFIX_DIR
    mount -t overlay overlay -o "lowerdir=$lower,upperdir=$layer/upper,workdir=$layer/work" "$1" ||
        fail "cannot make the $2 tests' Wine prefix in the emulated machine"
}
[ -z "$DENSITY_PREFIX_DIR" ] || layered_prefix "$DENSITY_PREFIX_DIR" density
# The tests on small screens take one prefix for each of their screens (tests/small-screens.sh).
if [ -n "${SCREENS_PREFIX_DIR:-}" ]; then
    for prefix in "$SCREENS_PREFIX_DIR" "$SCREENS_PREFIX_DIR"-{1..4}; do layered_prefix "$prefix" "$(basename "$prefix")"; done
fi

step "starting Wine"
# Wine's background processes start now, so that they do not hold ctest's output open; a keeper
# holds each session's desktop for the whole run, which Wine would otherwise end after each test and
# start again inside the next (tools/desktop_keeper). The tests on small screens start sessions of
# their own.
# One after the other: a session's programs see a screen of Wine's own making when its desktop
# takes too long to start, as it does here with two starting at once.
for prefix in "$WINEPREFIX" ${DENSITY_PREFIX_DIR:+"$DENSITY_PREFIX_DIR"}; do
    WINEPREFIX=$prefix wineserver -p
    WINEPREFIX=$prefix /usr/lib/wine/wine "$BUILD_DIR/bin/desktop-keeper.exe" </dev/null >/dev/null 2>&1 ||
        fail "the Wine session in $prefix did not make its desktop in the emulated machine"
done

step "running the tests"
export NIMBORA_TIME_SCALE=$TIME_SCALE NIMBORA_PLAYER_STARTS=${PLAYER_STARTS:-1}
# Straight to a file: a pipe would be held open by Wine's background processes.
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure $CTEST_ARGS > "$exchange/ctest.log" 2>&1
echo "$?" > "$exchange/ctest-status"
step "done"
for prefix in "$WINEPREFIX" ${DENSITY_PREFIX_DIR:+"$DENSITY_PREFIX_DIR"}; do WINEPREFIX=$prefix wineserver -k 2>/dev/null; done
exit 0
