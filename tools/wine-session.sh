# Starting a Wine session for the tests, sourced by ./dev and by the emulated machine's job.

source "$(dirname "${BASH_SOURCE[0]}")/test-selection.sh"
#
# Wine 8 gives the first program that asks for the desktop window 10 s for the session's desktop
# process (explorer.exe /desktop) to make it (win32u/winstation.c, get_desktop_window); past that,
# the server makes a desktop window that no thread owns, the desktop process finds the desktop taken
# and ends, and programs get no display driver. A program without one that asks about the screen
# writes a screen of Wine's own making into the session's volatile registry (win32u/sysparams.c,
# update_display_cache: 1024x768, with 640x480 and 800x600), and every later program of the session
# reads it there for as long as the session lasts. In a new prefix, that first program is Wine's
# own: wineboot, starting each session, runs the programs under RunServices, winemenubuilder among
# them, which asks for the desktop. On an emulated machine under load the desktop process took
# longer than 10 s in nearly every run (docs/testing.md, "A session that shows the wrong screen").
# So the test prefixes have no winemenubuilder under RunServices (./dev, tools/vm/make-prefix.sh),
# and the desktop process is started here first, with no program waiting for it, and starts the
# session's first program of ours itself once it has made the desktop.

# How long the desktop process may take to make the desktop and start the keeper: seconds on an
# ordinary machine, a minute in the emulated machine under load. Five minutes is a hang.
wine_session_limit_s=${NIMBORA_SESSION_LIMIT:-300}

# A Unix path as Wine's programs name it (Z: is the Unix root).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Starts the session of the prefix on the display, has the keeper hold its desktop (tools/desktop_keeper)
# and checks that its programs see a screen of that size. Returns 0 when they do; otherwise says why
# on standard error and returns 1, with the session ended.
start_wine_session() {  # wine loader, prefix, display, keeper program, screen (WIDTHxHEIGHT)
    local wine=$1 prefix=$2 display=$3 keeper=$4 screen=$5 explorer ready said_log started=$SECONDS
    ready=$(mktemp -u /tmp/nimbora-session.XXXXXX)
    said_log=$(mktemp /tmp/nimbora-session-log.XXXXXX)
    # Its background processes away from ctest's output.
    WINEPREFIX=$prefix wineserver -p 2>/dev/null || true
    DISPLAY=$display WINEPREFIX=$prefix WINEDEBUG=err+all,fixme-all "$wine" explorer.exe /desktop "$(windows_path "$keeper")" \
        --ready "$(windows_path "$ready")" </dev/null >"$said_log" 2>&1 &
    explorer=$!
    until [ -e "$ready" ]; do
        if ! kill -0 "$explorer" 2>/dev/null || [ $((SECONDS - started)) -ge "$wine_session_limit_s" ]; then
            echo "the desktop process of $prefix did not start the keeper (it ran for $((SECONDS - started)) s); it said:" >&2
            cat "$said_log" >&2
            rm -f "$said_log"
            end_wine_session "$prefix"
            return 1
        fi
        sleep 0.5
    done
    local said
    said=$(cat "$ready")
    rm -f "$ready"
    if [ "$said" != held ]; then
        echo "the keeper could not hold the desktop of $prefix" >&2
    elif DISPLAY=$display WINEPREFIX=$prefix "$wine" "$keeper" --screen "$screen" </dev/null >/dev/null; then
        rm -f "$said_log"
        return 0
    fi
    {
        echo "what the session's desktop process said:"
        cat "$said_log"
    } >&2
    rm -f "$said_log"
    end_wine_session "$prefix"
    return 1
}
end_wine_session() {  # prefix
    WINEPREFIX=$1 wineserver -k 2>/dev/null || true
    WINEPREFIX=$1 wineserver -w 2>/dev/null || true
}

# A session that shows the wrong screen is started again, three times at most.
start_checked_wine_session() {  # as start_wine_session
    local try
    for try in 1 2 3; do
        start_wine_session "$@" && return 0
        echo "the Wine session in $2 failed (try $try of 3)" >&2
    done
    return 1
}

# How many times slower than an ordinary machine this one is now, for the tests' limits
# (NIMBORA_TIME_SCALE), from two looks at it, whichever shows it slower, rounded up. Whatever else
# runs meanwhile counts: the other suite, the emulated machine, other users of a shared machine.
# - A small program of ours started in the session (most of what the tests do is starting programs
#   under Wine and waiting for them), three times, the middle time against what it takes on an
#   ordinary machine. On a quiet 2-core machine it took 55 to 110 ms under 32-bit Wine and 110 to
#   135 ms under 64-bit Wine (2026-12-15); the tests' limits, made for such a machine, are many times
#   what their steps take there, so twice that is an ordinary machine's. In the emulated machine it
#   takes about 1.7 s, quiet.
# - How much of a processor a busy loop gets, at the tests' priority: the time it takes on the clock
#   against the processor time it used. A short program's start is let through quickly on a busy
#   machine; a build or a decoder is not (beside the emulated machine and two busy programs, the
#   first measured 1 while a build took four times as long as on a quiet machine).
ordinary_program_ms=200
measure_time_scale() {  # wine loader, prefix, display, keeper program, screen
    local wine=$1 prefix=$2 display=$3 keeper=$4 screen=$5 round started times=() middle shared
    for round in 1 2 3; do
        started=${EPOCHREALTIME/[.,]/}
        DISPLAY=$display WINEPREFIX=$prefix "$wine" "$keeper" --screen "$screen" </dev/null >/dev/null 2>&1
        times+=($(((${EPOCHREALTIME/[.,]/} - started) / 1000)))
    done
    middle=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
    shared=$(slowdown_of_a_busy_loop)
    echo "a program of ours took ${times[*]} ms to start and end here, and a busy loop ${shared} times its processor time" >&2
    awk -v started="$middle" -v ordinary="$ordinary_program_ms" -v shared="$shared" 'BEGIN {
        scale = started / ordinary; if (shared > scale) scale = shared
        rounded = int(scale); if (rounded < scale) rounded++
        print (rounded < 1 ? 1 : rounded) }'
}

# A loop of the shell's own (some 0.3 s of a processor): its time on the clock against its processor time.
slowdown_of_a_busy_loop() {
    local TIMEFORMAT='%R %U %S' measured
    measured=$( { time { for ((i = 0; i < 300000; i++)); do :; done; }; } 2>&1 )
    awk -v times="$measured" 'BEGIN { split(times, t, " "); used = t[2] + t[3]; printf "%.1f", (used > 0 ? t[1] / used : 1) }'
}

# The tests that need a session that failed are left out of the run, each named with the reason:
# the label of each such session's tests, as ctest's --label-exclude takes them.
labels_pattern() {  # label...
    local IFS='|'
    printf '^(%s)$' "$*"
}

# Writes a line for each test of the build that needs one of the failed sessions.
report_tests_not_run() {  # test build folder, label...
    local build=$1 name
    shift
    list_tests "$build" --label-regex "$(labels_pattern "$@")" | while read -r name; do
            echo "Not run: $name: its Wine session did not show its screen (see above)"
        done
}
