# The checks of a test written in the shell, sourced by it: each check runs a command and prints ok
# or FAILED with what it checks; the test ends with the status of all of them (checks_status).
failures=0
check() {  # description, command...
    local description=$1
    shift
    if "$@"; then printf 'ok      %s\n' "$description"; else printf 'FAILED  %s\n' "$description"; failures=$((failures + 1)); fi
}
checks_status() {
    echo "$failures failed"
    [ "$failures" -eq 0 ]
}
