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

# Replaced in one step, so that the host never reads it half-written.
step() { printf '%s\n' "$*" > "$exchange/step.new" && mv "$exchange/step.new" "$exchange/step"; }
fail() { printf '%s\n' "$*" > "$exchange/guest-error"; exit 1; }

step "starting X"
# The main screen, and one of their own for the tests that change the screen's density, so that
# they may run beside the others (tests/on-density-screen.sh).
# Once, one did not come up within a minute (its output was not kept): it is started again,
# once, and what it said is kept in the exchange folder.
start_x() {  # display number
    local try
    for try in 1 2; do
        Xvfb ":$1" -screen 0 1600x1280x24 -nolisten tcp 2>>"$exchange/xvfb-$1.log" &
        for _ in $(seq 600); do [ -S "/tmp/.X11-unix/X$1" ] && return 0; sleep 0.1; done
        kill $! 2>/dev/null
        rm -f "/tmp/.X$1-lock" "/tmp/.X11-unix/X$1"
    done
    fail "Xvfb did not start in the emulated machine (display :$1; $exchange/xvfb-$1.log says why)"
}
start_x 7
start_x 8
export DISPLAY=:7 NIMBORA_DENSITY_DISPLAY=:8

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "$PREFIX_DIR" ]; then
    # The host's cached prefix as it is on the host (the cache may lie where the machine has folders
    # of its own, such as /tmp), at a plain path for the layers below, whose options a comma would end.
    prefix_lower=/tmp/nimbora-prefix
    mkdir -p "$prefix_lower" && mount --bind "/run/nimbora/host$PREFIX_DIR" "$prefix_lower" ||
        fail "cannot find the cached Wine prefix $PREFIX_DIR in the emulated machine"
else
    step "creating a Wine prefix"
    prefix_lower=/root/wineprefix
    WINEPREFIX=$prefix_lower "$here/make-prefix.sh" "$exchange/prefix.tar" || fail "making the Wine prefix failed in the emulated machine"
fi

# The host may still be building the tests: nothing of the build tree is looked at before they are.
step "waiting for the tests to be built"
until [ -e "$exchange/build-ready" ]; do sleep 0.5; done

# Each Wine prefix of the tests is a writable layer in the machine's memory over that one: the tests
# change it only there. Those that change Wine's settings (the screen's density; the screen itself)
# have prefixes of their own at the paths they were built with.
layered_prefix() {  # path, name
    local layer=/tmp/$2-prefix-layer
    mkdir -p "$1" "$layer/upper" "$layer/work"
    mount -t overlay overlay -o "lowerdir=$prefix_lower,upperdir=$layer/upper,workdir=$layer/work" "$1" ||
        fail "cannot make the $2 tests' Wine prefix in the emulated machine"
}
export WINEPREFIX=/root/tests-prefix
layered_prefix "$WINEPREFIX" main
[ -z "$DENSITY_PREFIX_DIR" ] || layered_prefix "$DENSITY_PREFIX_DIR" density
# The tests on small screens take one prefix for each of their screens (tests/small-screens.sh).
if [ -n "${SCREENS_PREFIX_DIR:-}" ]; then
    for prefix in "$SCREENS_PREFIX_DIR" "$SCREENS_PREFIX_DIR"-{1..4}; do layered_prefix "$prefix" "$(basename "$prefix")"; done
fi

step "starting Wine"
# Wine's background processes start now, so that they do not hold ctest's output open; a keeper
# holds each session's desktop for the whole run, which Wine would otherwise end after each test and
# start again inside the next (tools/desktop_keeper). Both at once, each checked: a session whose
# desktop came too late shows a screen of Wine's own making to all its programs, and is started
# again. The tests on small screens start sessions of their own.
start_session() {  # prefix, display
    local try
    for try in 1 2 3; do
        (export WINEPREFIX=$1 DISPLAY=$2 && { wineserver -p 2>/dev/null || true; } &&
            /usr/lib/wine/wine "$BUILD_DIR/bin/desktop-keeper.exe" </dev/null >/dev/null 2>&1 &&
            /usr/lib/wine/wine "$BUILD_DIR/bin/desktop-keeper.exe" --screen 1600x1280 </dev/null 2>>"$exchange/sessions.log" >/dev/null) &&
            return 0
        WINEPREFIX=$1 wineserver -k 2>/dev/null
        WINEPREFIX=$1 wineserver -w
    done
    fail "the Wine session in $1 did not show its screen in the emulated machine ($exchange/sessions.log says what it showed)"
}
sessions=()
start_session "$WINEPREFIX" "$DISPLAY" &
sessions+=($!)
if [ -n "$DENSITY_PREFIX_DIR" ]; then
    start_session "$DENSITY_PREFIX_DIR" "$NIMBORA_DENSITY_DISPLAY" &
    sessions+=($!)
fi
for session in "${sessions[@]}"; do wait "$session" || exit 1; done

step "running the tests"
export NIMBORA_TIME_SCALE=$TIME_SCALE NIMBORA_PLAYER_STARTS=${PLAYER_STARTS:-1}
# What only the 32-bit build can get wrong: each behaviour once (tests/support/Files.h).
export NIMBORA_EACH_BEHAVIOUR_ONCE=${EACH_BEHAVIOUR_ONCE:-1}
# In the order the tests give, not that of ctest's record of earlier runs (tests/CMakeLists.txt).
rm -f "$BUILD_DIR/Testing/Temporary/CTestCostData.txt"
# Straight to a file: a pipe would be held open by Wine's background processes.
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure $CTEST_ARGS > "$exchange/ctest.log" 2>&1
echo "$?" > "$exchange/ctest-status"
step "done"
for prefix in "$WINEPREFIX" ${DENSITY_PREFIX_DIR:+"$DENSITY_PREFIX_DIR"}; do WINEPREFIX=$prefix wineserver -k 2>/dev/null; done
exit 0
