#!/bin/bash
# `./dev test NAME[:FILTER]...`: which tests the names select (tools/test-selection.sh), and one run
# of the command itself, in a checkout of its own whose project has only tests of the host's own
# (so that it needs no Wine), checked for what ran and for its summary line.
#   dev-test-names.sh SOURCE-DIR
set -u
source_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/nimbora-dev-test-names.XXXXXX) || exit 1
trap 'rm -rf "$work"' EXIT
# shellcheck source=support/checks.sh
source "$here/support/checks.sh"
# shellcheck source=../tools/test-selection.sh
source "$source_dir/tools/test-selection.sh"

# --- which tests the names select ----------------------------------------------------------------

printf '%s\n' launch_tests launcher_window_tests launcher_pictures error_report_tests small_screen_tests > "$work/list"
tab=$'\t'
# Each case: the names given, then what is printed (one selected test a line, "TEST<TAB>FILTER"), or
# "error: " and what standard error says, the build's tests listed after it.
cases=(
    "launch_tests|launch_tests$tab"
    "error_report|error_report_tests$tab"
    "launch|launch_tests$tab;launcher_window_tests$tab;launcher_pictures$tab"
    "^launch_tests\$|launch_tests$tab"
    "launcher_window:Launcher.*|launcher_window_tests${tab}Launcher.*"
    "error_report:Cases/*:Other.*-*.Slow small_screen|error_report_tests${tab}Cases/*:Other.*-*.Slow;small_screen_tests$tab"
    "launcher:Launcher.*|launcher_window_tests${tab}Launcher.*;launcher_pictures${tab}Launcher.*"
    "nothing|error: no test is named like 'nothing'"
    "error_report nothing|error: no test is named like 'nothing'"
    "launch launch_tests|error: 'launch' and 'launch_tests' both name launch_tests"
    ":Launcher.*|error: ':Launcher.*' names no test program"
    "(|error: '(' is not a pattern"
    "|error: no test named"
)
for case in "${cases[@]}"; do
    given=${case%%|*} expected=${case#*|}
    read -r -a names <<< "$given"
    output=$(select_tests "$work/list" "${names[@]}" 2> "$work/said") && status=0 || status=$?
    if [[ $expected == error:* ]]; then
        check "'$given' is refused: ${expected#error: }" \
            test $status -ne 0 -a -z "$output"
        check "'$given': the refusal says why" \
            grep -qF -e "${expected#error: }" "$work/said"
        check "'$given': the refusal lists the build's tests" grep -qx '  small_screen_tests' "$work/said"
    else
        check "'$given' selects $(tr '\t' ' ' <<< "$expected")" test $status -eq 0 -a "$output" = "$(tr ';' '\n' <<< "$expected")"
    fi
done
selection=$(select_tests "$work/list" error_report launcher_window:Launcher.*-*.Slow)
check "ctest is given exactly the tests selected" test "$(selected_pattern "$selection")" = '^(error_report_tests|launcher_window_tests)$'
check "the tests' main is given each filter by its test's name" test "$(selected_filters "$selection")" = 'launcher_window_tests=Launcher.*-*.Slow'
check "no filter given, none passed on" test -z "$(selected_filters "$(select_tests "$work/list" launch)")"

# --- the command itself ---------------------------------------------------------------------------

checkout="$work/checkout"
mkdir -p "$checkout/tools" || exit 1
cp "$source_dir/dev" "$checkout/" && cp -r "$source_dir/cmake" "$checkout/" &&
    cp "$source_dir/tools/wine-session.sh" "$source_dir/tools/test-selection.sh" "$checkout/tools/" || exit 1
printf '#!/bin/sh\n' > "$checkout/tools/check-imports.sh" && chmod +x "$checkout/tools/check-imports.sh"
# Each test notes that it ran, and the filters it was given.
printf '#!/bin/sh\necho "$NIMBORA_TEST_FILTERS" > "$1"\nexit "$2"\n' > "$checkout/note.sh"
cat > "$checkout/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(stub NONE)
if(NIMBORA_BUILD_TESTS)
    enable_testing()
    foreach(test IN ITEMS quick_tests:0 other_tests:0 failing_tests:1)
        string(REPLACE ":" ";" test "${test}")
        list(GET test 0 name)
        list(GET test 1 status)
        add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/note.sh ${CMAKE_BINARY_DIR}/${name}-ran ${status})
        set_tests_properties(${name} PROPERTIES LABELS host)
    endforeach()
endif()
EOF
ran() { ls "$checkout"/build/tests-*/"$1-ran" >/dev/null 2>&1; }
summary='tests, under (32|64)-bit Wine on this machine: 100% tests passed, 0 tests failed out of 1$'

(cd "$checkout" && ./dev test 'quick:Quick.*-*.Slow' > "$work/run.out" 2>&1) && status=0 || status=$?
check "./dev test quick: succeeds" test $status -eq 0
check "./dev test quick: ends with the summary line of its one test" grep -qE "^==> [a-z0-9_]+ $summary" "$work/run.out"
check "./dev test quick: ran quick_tests, with its filter" grep -qx 'quick_tests=Quick.\*-\*.Slow' "$checkout"/build/tests-*/quick_tests-ran
check "./dev test quick: ran no other test" eval '! ran other_tests && ! ran failing_tests'
[ $failures -eq 0 ] || cat "$work/run.out"

(cd "$checkout" && ./dev test failing > "$work/failing.out" 2>&1) && status=0 || status=$?
check "./dev test failing: fails" test $status -ne 0
check "./dev test failing: says so in its summary line" grep -qE "^==> .*: 0% tests passed, 1 tests failed out of 1$" "$work/failing.out"

(cd "$checkout" && ./dev test nothing > "$work/nothing.out" 2>&1) && status=0 || status=$?
check "./dev test nothing: fails, listing the test programs" eval "[ $status -ne 0 ] && grep -qx '  other_tests' '$work/nothing.out'"
checks_status
