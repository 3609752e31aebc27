#!/bin/bash
# Runs the small-screen tests: the real launcher on screens too small for it at their density, each a
# private X display of its own with a Wine session of its own (a Wine session keeps the display,
# the screen size and the work area it started with), then on a Wine desktop whose size the test
# changes while the launcher runs. All of it in a Wine prefix kept for these tests, whose session
# is ended however this script ends; nothing of these screens is kept in the prefix.
#   small-screens.sh WINE-LOADER PREFIX TEST-PROGRAM
set -u
wine=$1 prefix=$2 program=$3
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" NIMBORA_SMALL_SCREEN=1
[ -f "$prefix/system.reg" ] || { echo "no Wine prefix at $prefix" >&2; exit 1; }

# The prefix's registry as this script first found it: each screen starts from it, whatever an
# earlier screen, or a run that was stopped, left there (a Wine desktop's size, a density).
registry_copy=$prefix/.nimbora-registry
restore_registry() {
    if [ -d "$registry_copy" ]; then
        cp "$registry_copy"/*.reg "$prefix/"
    else
        rm -rf "$registry_copy.partial" && mkdir "$registry_copy.partial" && cp "$prefix"/*.reg "$registry_copy.partial/" &&
            mv "$registry_copy.partial" "$registry_copy"
    fi
}

xvfb_pid=""
end_session() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    restore_registry
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    xvfb_pid=""
}
trap end_session EXIT
for signal in INT TERM HUP; do trap "exit 1" $signal; done

# A private X display of that size; with a work area, the part of it left to programs (as a taskbar
# leaves it), as a window manager would say.
start_display() {  # WIDTHxHEIGHT [X,Y,WIDTH,HEIGHT]
    local display_file
    display_file=$(mktemp)
    # -noreset: the work area is a property of the screen, which the server would drop whenever its
    # last program ends.
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$display_file")"
    rm -f "$display_file"
    [ "$DISPLAY" != ":" ] || { echo "Xvfb did not start" >&2; return 1; }
    [ -z "${2:-}" ] || xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$2"
}

# A Wine session on the display, programs started in it seeing that density. Its background processes
# start here, kept away from ctest's output.
start_wine() {  # DPI
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
}

status=0
# Runs the test program on the screen; with a size, on a Wine desktop of that size, which leaves the
# program's output but not its exit code: that comes from its report.
run() {  # what, gtest filter, [desktop size]
    echo "=== $1"
    if [ -z "${3:-}" ]; then
        "$wine" "$program" --gtest_color=no --gtest_filter="$2" || status=1
    else
        local report
        report=$(mktemp)
        "$wine" explorer /desktop="nimbora-$3,$3" "$program" --gtest_color=no --gtest_filter="$2" \
            --gtest_output="xml:Z:$(echo "$report" | tr / '\\')"
        grep -q '<testsuites [^>]*failures="0"' "$report" && grep -q '<testsuites [^>]*errors="0"' "$report" ||
            { echo "the tests on the Wine desktop failed or did not finish"; status=1; }
        rm -f "$report"
    fi
    end_session
}

end_session
# Screens of laptops and tablets at common settings, the first with a taskbar of 40 pixels.
for screen in "1024x600 96 0,0,1024,560" "1280x720 120" "1366x768 144"; do
    read -r size dpi work <<< "$screen"
    start_display "$size" "${work:-}" || exit 1
    start_wine "$dpi"
    run "a screen of $size at $dpi dpi${work:+, work area $work}" 'SmallScreen.*'
done

start_display 1280x1024 || exit 1
start_wine 96
run "a Wine desktop that changes size, at 96 dpi" 'ChangingScreen.*' 1024x768
exit $status
