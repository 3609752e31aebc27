# A build's tests, and those that `./dev test NAME...` names; sourced by ./dev and tools/wine-session.sh.

# The names of the build's tests that the ctest options select (all without), one a line. Read from
# a copy of the build's test lists: any ctest run, even one that only lists, writes its log over
# the build's LastTest.log, which holds the output of every test of the last run, and which a run
# still going (the tests themselves list tests) keeps writing to.
list_tests() {  # test build folder, ctest options...
    local build=$1 scratch
    shift
    scratch=$(mktemp -d /tmp/nimbora-tests.XXXXXX) || return 1
    (cd "$build" && find . -name CTestTestfile.cmake -exec cp --parents {} "$scratch" \;) &&
        ctest --test-dir "$scratch" -N "$@" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p'
    local status=$?
    rm -rf "$scratch"
    return $status
}

# A NAME is a pattern as ctest's -R takes one, an extended regular expression found anywhere in a
# test's name, then optionally ':' and a GoogleTest filter for the tests of the programs it names
# (launcher_window:Launcher.*). Prints "TEST<TAB>FILTER" for each test named (FILTER empty for all
# of its tests). A NAME that names none, one that is no pattern, or a test named twice, is said on
# standard error with the build's tests listed, and nothing is printed.
select_tests() {  # file listing the build's tests one a line, NAME...
    local list=$1 arg pattern filter matched test failed=0 selected=()
    local -A named_by=()
    shift
    [ $# -gt 0 ] || { echo "dev: no test named" >&2; failed=1; }
    for arg in "$@"; do
        pattern=${arg%%:*} filter=""
        [[ $arg != *:* ]] || filter=${arg#*:}
        if [ -z "$pattern" ]; then
            echo "dev: '$arg' names no test program before its ':'" >&2; failed=1; continue
        fi
        matched=$(grep -E -e "$pattern" "$list" 2>/dev/null)
        case $? in
            0) ;;
            1) echo "dev: no test is named like '$pattern'" >&2; failed=1; continue ;;
            *) echo "dev: '$pattern' is not a pattern of test names (an extended regular expression)" >&2; failed=1; continue ;;
        esac
        while read -r test; do
            if [ -n "${named_by[$test]:-}" ]; then
                echo "dev: '${named_by[$test]}' and '$arg' both name $test: name it once" >&2; failed=1; continue
            fi
            named_by[$test]=$arg
            selected+=("$test"$'\t'"$filter")
        done <<< "$matched"
    done
    if [ $failed -ne 0 ]; then
        { echo "the test programs of this build:"; sed 's/^/  /' "$list"; } >&2
        return 1
    fi
    printf '%s\n' "${selected[@]}"
}

# For ctest's -R: exactly the tests selected.
selected_pattern() {  # output of select_tests
    printf '^(%s)$' "$(cut -f1 <<< "$1" | paste -sd '|')"
}

# For NIMBORA_TEST_FILTERS, which the tests' main reads (tests/support/TestSelection.h):
# "TEST=FILTER;..." for those selected with a filter.
selected_filters() {  # output of select_tests
    awk -F '\t' '$2 != "" { printf "%s%s=%s", sep, $1, $2; sep = ";" }' <<< "$1"
}
