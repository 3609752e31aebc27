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

# The host gives up on a machine that stops answering, not on one that is slow: every step here has a
# guard of its own against a hang, and the machine says every few seconds that it is still there.
(
    beat=0
    while :; do
        beat=$((beat + 1))
        echo "$beat" > "$exchange/alive.new" && mv "$exchange/alive.new" "$exchange/alive"
        sleep 5
    done
) &

step "starting X"
# The main screen, and one of their own for the tests that change the screen's density, so that
# they may run beside the others (tests/on-density-screen.sh).
# Once, one did not come up within a minute (its output was not kept): it is started again,
# once, and what it said is kept in the exchange folder.
start_x() {  # display number
    local try xvfb started
    for try in 1 2; do
        Xvfb ":$1" -screen 0 1600x1280x24 -nolisten tcp 2>>"$exchange/xvfb-$1.log" &
        xvfb=$! started=$SECONDS
        # Seconds here, more under load; five minutes is no start at all.
        while kill -0 "$xvfb" 2>/dev/null && [ $((SECONDS - started)) -lt 300 ]; do
            xdpyinfo -display ":$1" >/dev/null 2>&1 && return 0
            sleep 0.5
        done
        kill "$xvfb" 2>/dev/null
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
    # Minutes here, more under load; an hour is a hang.
    WINEPREFIX=$prefix_lower timeout 3600 "$here/make-prefix.sh" "$exchange/prefix.tar" ||
        fail "making the Wine prefix failed in the emulated machine"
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
# start again inside the next (tools/desktop_keeper). Both at once, each checked, and started again
# where it shows another screen than the display's (tools/wine-session.sh). A session that still
# fails leaves out only the tests that need it, each named. The tests on small screens start
# sessions of their own.
. "$here/../wine-session.sh"
keeper=$BUILD_DIR/bin/desktop-keeper.exe
start_session() {  # prefix, display, label of the tests that need it
    start_checked_wine_session /usr/lib/wine/wine "$1" "$2" "$keeper" 1600x1280 2>>"$exchange/sessions.log" ||
        echo "$3" > "$exchange/failed-session-$3"
}
sessions=()
start_session "$WINEPREFIX" "$DISPLAY" main-screen &
sessions+=($!)
if [ -n "$DENSITY_PREFIX_DIR" ]; then
    start_session "$DENSITY_PREFIX_DIR" "$NIMBORA_DENSITY_DISPLAY" density-screen &
    sessions+=($!)
fi
wait "${sessions[@]}"
failed_sessions=()
for file in "$exchange"/failed-session-*; do [ -e "$file" ] && failed_sessions+=("$(cat "$file")"); done

# How much slower than an ordinary machine this one is now, unless the host says.
if [ -z "${TIME_SCALE:-}" ]; then
    TIME_SCALE=$(measure_time_scale /usr/lib/wine/wine "$WINEPREFIX" "$DISPLAY" "$keeper" 1600x1280)
fi
echo "$TIME_SCALE" > "$exchange/time-scale"

step "running the tests"
export NIMBORA_TIME_SCALE=$TIME_SCALE NIMBORA_PLAYER_STARTS=${PLAYER_STARTS:-1}
# What only the 32-bit build can get wrong: each behaviour once (tests/support/Files.h).
export NIMBORA_EACH_BEHAVIOUR_ONCE=${EACH_BEHAVIOUR_ONCE:-1}
# Only some of a program's tests, where ./dev test names them (tests/support/TestSelection.h).
export NIMBORA_TEST_FILTERS=${TEST_FILTERS:-}
# In the order the tests give, not that of ctest's record of earlier runs (tests/CMakeLists.txt).
rm -f "$BUILD_DIR/Testing/Temporary/CTestCostData.txt"
# The tests of the host's own tools run on the host.
leave_out=(--label-exclude "$(labels_pattern host "${failed_sessions[@]}")")
# Straight to a file: a pipe would be held open by Wine's background processes.
status=0
{
    echo "The tests' limits are stretched $TIME_SCALE times here."
    [ ${#failed_sessions[@]} -eq 0 ] || cat "$exchange/sessions.log"
} > "$exchange/ctest.log"
# shellcheck disable=SC2086
ctest --test-dir "$BUILD_DIR" --output-on-failure $CTEST_ARGS "${leave_out[@]}" >> "$exchange/ctest.log" 2>&1 || status=$?
if [ ${#failed_sessions[@]} -gt 0 ]; then
    report_tests_not_run "$BUILD_DIR" "${failed_sessions[@]}" >> "$exchange/ctest.log"
    status=1
fi
echo "$status" > "$exchange/ctest-status"
step "done"
for prefix in "$WINEPREFIX" ${DENSITY_PREFIX_DIR:+"$DENSITY_PREFIX_DIR"}; do WINEPREFIX=$prefix wineserver -k 2>/dev/null; done
exit 0
