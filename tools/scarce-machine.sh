#!/bin/bash
# Runs a command as on a small, busy machine: held to a few processors, with busy loops of ordinary
# priority on those same processors for as long as it runs. How a slow CI machine was reproduced on
# a larger one (docs/testing.md, "How long it takes").
#
#   tools/scarce-machine.sh [--processors LIST] [--busy N] -- COMMAND...
#
# LIST is the processors to hold it to, as taskset takes them (by default 0,1); N the busy loops
# beside it (by default 2). Everything the command starts stays on those processors: nproc, make's
# jobs, qemu's threads and Wine's servers see only them. Exits with the command's status.
set -euo pipefail

processors=0,1
busy=2
while [ $# -gt 0 ]; do
    case $1 in
        --processors) processors=${2:?--processors needs a list}; shift 2 ;;
        --busy) busy=${2:?--busy needs a number}; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[[ $busy =~ ^[0-9]+$ ]] || { echo "scarce-machine: --busy takes a number, not '$busy'" >&2; exit 2; }
taskset -c "$processors" true 2>/dev/null ||
    { echo "scarce-machine: this machine cannot hold a program to processors $processors" >&2; exit 2; }

loops=()
stop_loops() { [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null || true; }
trap stop_loops EXIT
for ((i = 0; i < busy; i++)); do
    taskset -c "$processors" sh -c 'while :; do :; done' &
    loops+=($!)
done
echo "scarce-machine: on processors $processors beside $busy busy loops: $*" >&2
status=0
taskset -c "$processors" "$@" || status=$?
exit $status
