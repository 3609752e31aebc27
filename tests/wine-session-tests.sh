#!/bin/bash
# Tests of tools/wine-session.sh, which starts each Wine session of a test run and checks that it
# shows its programs the X screen: against a stand-in Wine whose sessions show the right screen, a
# screen of their own making, or no desktop at all, try after try. A session that shows the wrong
# screen is started again, three times at most; one that never shows the right one leaves out only
# the tests that need it, each named, in this very build's list of tests.
#   wine-session-tests.sh TEST_BUILD_FOLDER
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: wine-session-tests.sh TEST_BUILD_FOLDER}
work=$(mktemp -d /tmp/nimbora-wine-session.XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck source=support/checks.sh
source "$here/support/checks.sh"

# --- the stand-ins -------------------------------------------------------------------------------

# The stand-in Wine takes the session's tries in order from the plan, one line each: "right" (the
# screen asked for), "wrong" (one of Wine's own making), "no-desktop" (the desktop process ends
# without starting the keeper) or "not-held" (the keeper could not hold the desktop).
mkdir -p "$work/bin"
cat > "$work/bin/fake-wine" <<'EOF'
#!/bin/bash
try=$(($(cat "$FAKE_TRIES" 2>/dev/null || echo 0)))
if [ "$1" = explorer.exe ]; then
    try=$((try + 1))
    echo "$try" > "$FAKE_TRIES"
    outcome=$(sed -n "${try}p" "$FAKE_PLAN")
    ready=$5
    ready=${ready#Z:}
    ready=${ready//\\//}
    case $outcome in
        no-desktop) echo "the desktop could not be made"; exit 1 ;;
        not-held) echo refused > "$ready" ;;
        *) echo held > "$ready" ;;
    esac
    # The desktop process lasts as long as its session; some seconds are enough here.
    exec sleep "$FAKE_DESKTOP_LASTS"
fi
# The keeper, asked which screen the session shows.
[ "$2" = --screen ] && [ "$(sed -n "${try}p" "$FAKE_PLAN")" = right ]
EOF
printf '#!/bin/sh\necho "$WINEPREFIX $*" >> "%s"\n' "$work/wineserver-calls" > "$work/bin/wineserver"
chmod +x "$work/bin/fake-wine" "$work/bin/wineserver"
scale=${NIMBORA_TIME_SCALE:-1}
export PATH="$work/bin:$PATH" FAKE_PLAN=$work/plan FAKE_TRIES=$work/tries FAKE_DESKTOP_LASTS=$((5 * scale))
# shellcheck source=../tools/wine-session.sh
source "$here/../tools/wine-session.sh"
wine_session_limit_s=$((20 * scale))

# --- a session, tried again until it shows the right screen --------------------------------------

session_case() {  # expected status, expected tries, what it must say or "", plan...
    local status=$1 tries=$2 says=$3 said
    shift 3
    printf '%s\n' "$@" > "$FAKE_PLAN"
    rm -f "$FAKE_TRIES" "$work/wineserver-calls"
    start_checked_wine_session fake-wine "$work/prefix" :99 'C:\keeper.exe' 1600x1280 2> "$work/said"
    local got=$?
    said=$(cat "$work/said")
    [ "$got" -eq "$status" ] || { echo "  status $got, not $status; it said: $said"; return 1; }
    [ "$(cat "$FAKE_TRIES")" -eq "$tries" ] || { echo "  $(cat "$FAKE_TRIES") tries, not $tries"; return 1; }
    [ -z "$says" ] || grep -q -- "$says" <<< "$said" || { echo "  it did not say '$says': $said"; return 1; }
    # A session that failed was ended before the next: none is left tied to the wrong screen.
    [ "$status" -eq 0 ] || grep -q -- "-k" "$work/wineserver-calls" || { echo "  the failed session was not ended"; return 1; }
}

check "a session that shows the screen is started once" session_case 0 1 "" right
check "one that shows Wine's own screen is started again until it shows the X screen" \
    session_case 0 3 "failed (try 2 of 3)" wrong wrong right
check "one whose desktop process ends without the keeper is started again, with what it said" \
    session_case 0 2 "the desktop could not be made" no-desktop right
check "one that never shows the X screen fails after three tries" session_case 1 3 "failed (try 3 of 3)" wrong wrong wrong
check "one whose desktop the keeper cannot hold fails after three tries" \
    session_case 1 3 "could not hold the desktop" not-held not-held not-held

# --- a session that failed leaves out only its tests, each named ----------------------------------

listed() {  # ctest options...: the names of the tests of this build that they select
    list_tests "$build" "$@" | sort
}
leaves_out_only_its_tests() {  # label of the failed session
    local needing not_run others
    needing=$(listed -L "^$1\$")
    [ -n "$needing" ] || { echo "  no test of this build carries the label $1"; return 1; }
    not_run=$(report_tests_not_run "$build" "$1" | sed -n 's/^Not run: \([^:]*\): .*/\1/p' | sort)
    [ "$not_run" = "$needing" ] || { echo "  named as not run: $not_run; needing the session: $needing"; return 1; }
    others=$(listed --label-exclude "$(labels_pattern "$1")")
    [ -z "$(comm -12 <(echo "$needing") <(echo "$others"))" ] || { echo "  a test that needs the session still runs"; return 1; }
    [ "$(printf '%s\n%s\n' "$needing" "$others" | sort)" = "$(listed)" ] || { echo "  a test that does not need it was left out"; return 1; }
}
for label in main-screen density-screen; do
    check "the $label session failing leaves out its tests, names each, and runs every other" leaves_out_only_its_tests "$label"
done
both_failing_leave_out_both() {
    local others
    others=$(listed --label-exclude "$(labels_pattern main-screen density-screen)")
    [ -n "$others" ] && [ -z "$(comm -12 <(echo "$others") <(listed -L '^(main-screen|density-screen)$'))" ]
}
check "both sessions failing leave out the tests of both, and the rest run" both_failing_leave_out_both

checks_status
