#!/bin/bash
# Runs the small-screen tests: the real launcher on screens too small for it at their density, each a
# private X display of its own with a Wine session of its own (a Wine session keeps the display,
# the screen size and the work area it started with), and on a Wine desktop whose size the test
# changes while the launcher runs. They share nothing with the tests on the main display, which
# they may run beside; one screen at a time, each in a Wine prefix of its own, PREFIX-1 to PREFIX-4:
# made from PREFIX where they are missing (the emulated machine lays them over it), and each back to
# its first registry after every run, so that nothing of a screen, or of a run that was stopped,
# stays there.
#
# On each private X screen the launcher is first started as a player starts it: from the shell, the
# first program of a new session, in a game folder. The test program then checks what the X screen
# shows of it, before its own tests. NIMBORA_PLAYER_STARTS (1 when unset) starts it that many times,
# each in a new session, to show that it fits every time.
#   small-screens.sh WINE-LOADER PREFIX TEST-PROGRAM LAUNCHER
set -u
wine=$1 base=$2 program=$3 launcher=$4
player_starts=${NIMBORA_PLAYER_STARTS:-1}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$base/system.reg" ] || { echo "no Wine prefix at $base" >&2; exit 1; }
[[ $player_starts =~ ^[1-9][0-9]*$ ]] || { echo "NIMBORA_PLAYER_STARTS must be a count, not '$player_starts'" >&2; exit 1; }

# --- one screen, in a subshell of its own ------------------------------------------------------------

# The prefix's registry as it was first found: each run starts from it.
restore_registry() {
    local copy=$WINEPREFIX/.nimbora-registry
    if [ -d "$copy" ]; then
        cp "$copy"/*.reg "$WINEPREFIX/"
    else
        rm -rf "$copy.partial" && mkdir "$copy.partial" && cp "$WINEPREFIX"/*.reg "$copy.partial/" && mv "$copy.partial" "$copy"
    fi
}

# A private X display of that size; with a work area, the part of it left to programs (as a taskbar
# leaves it), as a window manager would say.
start_display() {  # WIDTHxHEIGHT [X,Y,WIDTH,HEIGHT]
    local display_file
    display_file=$(mktemp)
    # -noreset: the work area is a property of the screen, which the server drops whenever its last
    # program ends.
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    # It says its display once it takes connections: at once on an ordinary machine, 30 s is a hang.
    for _ in $(seq $((300 * ${NIMBORA_TIME_SCALE:-1}))); do [ -s "$display_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ] || { echo "Xvfb did not start"; return 1; }
    [ -z "${2:-}" ] || xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$2"
}

end_session() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    restore_registry
}

end_screen() {
    end_session
    [ -z "$game" ] || rm -rf "$game"
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
}

# The screen's density, written straight into the registry of a prefix whose session has ended, so
# that no Wine program has to run before the launcher does.
set_density() {  # dpi
    local registry=$WINEPREFIX/user.reg
    awk -v value="$(printf '"LogPixels"=dword:%08x' "$1")" '
        /^\[/ { in_desktop = ($0 ~ /^\[Control Panel\\\\Desktop\] /) }
        in_desktop && /^"LogPixels"=/ { next }
        { print }
        in_desktop && /^#time=/ { print value }
    ' "$registry" > "$registry.new" && mv "$registry.new" "$registry" && grep -q '^"LogPixels"=' "$registry"
}

# A game folder with the launcher and the presets beside it.
make_game_folder() {
    game=$(mktemp -d) || return 1
    cp "$launcher" "$game/" || return 1
    local weather
    for weather in Fine Rain Snow; do
        printf '[Weather]\r\nType=%s\r\n' "$weather" > "$game/$(echo "$weather" | tr 'A-Z' 'a-z').weather"
    done
}

# The launcher started from the shell in its game folder, as the first program of a new session. A
# player starts nothing else meanwhile: what follows waits until its window shows on the X screen.
# Wine's errors (its own and those of the desktop process it starts) are kept, to be shown if the
# window never comes. After Wine failed a session (below), the desktop process comes first and starts
# the launcher itself once the desktop is made, as the test sessions start (tools/wine-session.sh):
# on a machine that slow, Wine's 10 s for the desktop process ran out again and again.
start_as_player() {  # "desktop first" or nothing
    local log start=("./$(basename "$launcher")")
    [ -z "${1:-}" ] || start=(explorer.exe /desktop "Z:${game//\//\\}\\$(basename "$launcher")")
    log=$(mktemp)
    (cd "$game" && WINEDEBUG=fixme-all exec "$wine" "${start[@]}" </dev/null >"$log" 2>&1) &
    local launcher_pid=$! scale=${NIMBORA_TIME_SCALE:-1} started tenths outcome
    # 30 s on an ordinary machine, counted on the clock: each look is a program of its own, which a
    # slow machine starts slowly too, and so looks less often there, leaving the processor to the
    # launcher it waits for (every 0.8 s in the emulated machine, where a look took 0.4 s).
    started=${EPOCHREALTIME//[!0-9]/}
    for (( ; ; )); do
        tenths=$(( (${EPOCHREALTIME//[!0-9]/} - started) / 100000 ))
        if xdotool search --onlyvisible --name '^Nimbora 11 demo by' >/dev/null 2>&1; then
            echo "the launcher's window showed after $((tenths / 10)).$((tenths % 10)) s"
            rm -f "$log"
            return 0
        fi
        kill -0 $launcher_pid 2>/dev/null || break
        ((tenths < 300 * scale)) || break
        sleep "$((scale / 10)).$((scale % 10))"
    done
    if kill -0 $launcher_pid 2>/dev/null; then
        echo "the launcher showed no window in $((tenths / 10)) s; the X screen holds:"
        xwininfo -root -tree | grep -E '^ +0x' | head -n 20
    else
        wait $launcher_pid
        outcome=$?
        echo "the launcher ended after $((tenths / 10)) s (exit code $outcome) without showing its window"
    fi
    echo "what Wine said:"
    tail -n 30 "$log"
    # Wine waits 10 s for the session's desktop process; a program that starts while it is still
    # coming up gets no display driver and cannot show a window at all.
    if grep -q "no driver could be loaded" "$log"; then outcome=2; else outcome=1; fi
    rm -f "$log"
    return $outcome
}

# One start as a player's, in a new session, and the tests that check it: 0 when they pass, 2 when
# Wine failed the session (see above, and WinesOwnScreen in the tests), 1 otherwise.
player_session() {  # dpi, gtest filter, "desktop first" or nothing
    set_density "$1" || { echo "cannot set the density in $WINEPREFIX/user.reg"; return 1; }
    # The launcher's window shows once the session's desktop is made, and with it the screen that
    # later programs see; the desktop lasts while the test program runs, and the session ends with
    # its screen, so no keeper is needed here.
    start_as_player "${3:-}" || return $?
    local output status=0
    output=$(mktemp)
    # In the background, so that a signal ends the screen at once.
    NIMBORA_PLAYER_START=1 "$wine" "$program" --gtest_color=no --gtest_fail_fast --gtest_filter="$2" >"$output" 2>&1 &
    wait $! || status=1
    cat "$output"
    [ $status -eq 0 ] || ! grep -q "a screen of its own making" "$output" || status=2
    rm -f "$output"
    return $status
}

# Runs the test program on one screen; on a Wine desktop of that size where one is given. A Wine
# desktop passes the program's output on but not its exit code: that comes from its report.
screen() {  # number, X display size, work area or "", dpi, gtest filter, Wine desktop size or ""
    local size=$2 work=$3 dpi=$4 filter=$5 desktop=$6
    export WINEPREFIX=$base-$1
    xvfb_pid="" game=""
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$(dirname "$0")/../tools/copy-prefix.sh" "$base" "$WINEPREFIX" || exit 1
    fi
    end_session
    trap end_screen EXIT
    trap 'exit 1' INT TERM HUP
    start_display "$size" "$work" || exit 1
    # The screen the test waits to see.
    export NIMBORA_SMALL_SCREEN=${desktop:-$size}
    if [ -z "$desktop" ]; then
        make_game_folder || { echo "cannot make a game folder"; exit 1; }
        local start attempt how outcome status=0 tests
        for start in $(seq "$player_starts"); do
            [ "$player_starts" -eq 1 ] || echo "--- start $start of $player_starts"
            tests="PlayerStart.*"
            [ "$start" -eq "$player_starts" ] && tests="$tests:$filter"
            # A session that Wine failed (on a machine slow enough) is Wine's fault, not the
            # launcher's: said, and started again, twice at most.
            for attempt in 1 2 3; do
                [ "$start" -eq 1 ] && [ "$attempt" -eq 1 ] || end_session
                how=""
                [ "$attempt" -eq 1 ] || how="desktop first"
                player_session "$dpi" "$tests" "$how"
                outcome=$?
                [ $outcome -eq 2 ] || break
                echo "--- Wine failed that session, not the launcher: a new session"
            done
            [ $outcome -eq 0 ] || status=1
        done
        exit $status
    fi
    set_density "$dpi" || { echo "cannot set the density in $WINEPREFIX/user.reg"; exit 1; }
    local report
    report=$(mktemp)
    "$wine" explorer /desktop="nimbora,$desktop" "$program" --gtest_color=no --gtest_filter="$filter" \
        --gtest_output="xml:Z:$(echo "$report" | tr / '\\')" &
    wait $!
    grep -q '<testsuites [^>]*failures="0"' "$report" && grep -q '<testsuites [^>]*errors="0"' "$report"
    local passed=$?
    rm -f "$report"
    [ $passed -eq 0 ] || echo "the tests on the Wine desktop failed or did not finish"
    exit $passed
}

# --- the screens, one after another ------------------------------------------------------------------

# Laptop and tablet screens at common settings (the first with a taskbar of 40 pixels), then a Wine
# desktop that changes size.
screens=(
    "1|1024x600|0,0,1024,560|96|SmallScreen.*|"
    "2|1280x720||120|SmallScreen.*|"
    "3|1366x768||144|SmallScreen.*|"
    "4|1280x1024||96|ChangingScreen.*|1024x768"
)
# Where each behaviour is tried once (the emulated machine, tests/support/Files.h), the first two
# screens, which repeat the third's fit at other densities, are left to the other build: the third
# is fitted at a density that takes the pictures' averaging in floating point, which is what the
# 32-bit build computes otherwise, and the placement rules are whole numbers in both builds.
if [ -n "${NIMBORA_EACH_BEHAVIOUR_ONCE:-}" ] && [ "$NIMBORA_EACH_BEHAVIOUR_ONCE" != 0 ]; then
    screens=("${screens[@]:2}")
fi

screen_pid=""
stop_screen() { [ -z "$screen_pid" ] || { kill -TERM "$screen_pid" 2>/dev/null; wait "$screen_pid" 2>/dev/null; }; }
trap stop_screen EXIT
for signal in INT TERM HUP; do trap "exit 1" $signal; done

status=0
for entry in "${screens[@]}"; do
    IFS='|' read -r number size work dpi filter desktop <<< "$entry"
    echo "=== screen $number: ${desktop:+a Wine desktop of $desktop on }$size at $dpi dpi${work:+, work area $work}"
    # In a subshell of its own, which ends its session and its display however it ends; in the
    # background, so that a signal reaches it at once.
    started=$SECONDS
    (screen "$number" "$size" "$work" "$dpi" "$filter" "$desktop") &
    screen_pid=$!
    wait "$screen_pid" || status=1
    screen_pid=""
    echo "=== screen $number took $((SECONDS - started)) s"
done
exit $status
