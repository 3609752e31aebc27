#!/bin/bash
# Tests of tools/vm/run-i686-tests, the host's side of the emulated test run, against a stand-in
# machine: a fake qemu that follows the machine's side of the exchange (or fails the ways a real
# one can), and a fake apt that serves a small kernel package made here. They check the cache
# (made, reused, found damaged, never left half-written), the faults (one clear line, a non-zero
# exit, no process left behind) and an interruption.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runner=$(cd "$here/../../tools/vm" && pwd)/run-i686-tests
command -v cpio >/dev/null && command -v dpkg-deb >/dev/null || { echo "cpio or dpkg-deb is missing: skipped"; exit 77; }

work=$(mktemp -d /tmp/nimbora-fake-machine.XXXXXX)
trap 'pkill -f "$work/" 2>/dev/null; umount "$work/small-cache" "$work/read-only-cache" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"

# --- the stand-ins -------------------------------------------------------------------------------

mkdir -p "$work/bin" "$work/deb/DEBIAN" "$work/deb/boot"
modules=$work/deb/lib/modules/9.9.9-fake-amd64/kernel
for module in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci 9pnet 9pnet_virtio netfs fscache 9p overlay; do
    mkdir -p "$modules/$module" && echo "module $module" > "$modules/$module/$module.ko"
done
head -c 100000 /dev/urandom > "$work/deb/boot/vmlinuz-9.9.9-fake-amd64"
printf 'Package: linux-image-9.9.9-fake-amd64\nVersion: 9.9.9-1\nArchitecture: amd64\nMaintainer: tests\nDescription: a fake kernel\n' \
    > "$work/deb/DEBIAN/control"
dpkg-deb --build -Znone "$work/deb" "$work/kernel.deb" >/dev/null

cat > "$work/bin/apt-cache" <<'EOF'
#!/bin/sh
case $1 in
    depends) printf 'linux-image-amd64\n  Depends: linux-image-9.9.9-fake-amd64\n' ;;
    policy) printf '%s:\n  Installed: (none)\n  Candidate: 9.9.9-1\n' "$2" ;;
esac
EOF
cat > "$work/bin/apt-get" <<EOF
#!/bin/sh
[ "\$1" = update ] && exit 0
echo download >> "$work/apt-downloads"
cp "$work/kernel.deb" ./linux-image-9.9.9-fake-amd64_9.9.9-1_amd64.deb
EOF
printf '#!/bin/sh\n' > "$work/bin/busybox"

# The fake machine: finds its shares among its arguments as qemu reads them, then does what
# FAKE_MACHINE says. In "mounts" it makes the machine's file system as the machine's init does, in a
# mount namespace of its own with its shares bound where 9p would mount them, and looks at what the
# job would find there.
cat > "$work/bin/fake-qemu" <<'EOF'
#!/bin/bash
# The value of key= in one of qemu's options, where a doubled comma stands for a comma.
option_value() {  # option, key
    local text=${1//,,/$'\x01'} field fields
    IFS=, read -ra fields <<< "$text"
    for field in "${fields[@]}"; do
        [[ $field == "$2="* ]] && { field=${field#*=}; printf '%s' "${field//$'\x01'/,}"; return 0; }
    done
    return 1
}
declare -A shares
arguments=("$@")
for ((i = 0; i < ${#arguments[@]}; i++)); do
    case ${arguments[i]} in
        -virtfs) shares[$(option_value "${arguments[i + 1]}" mount_tag)]=$(option_value "${arguments[i + 1]}" path) ;;
        -append) printf '%s' "${arguments[i + 1]}" > "$FAKE_STATE/kernel-command-line" ;;
    esac
done
exchange=${shares[exchange]}
echo $$ > "$FAKE_STATE/machine.pid"
cp "$exchange/job.env" "$FAKE_STATE/job.env"
. "$exchange/job.env"
step() { echo "$1" > "$exchange/step"; }
case $FAKE_MACHINE in
    no-start) echo "qemu-system-x86_64: cannot set up guest memory 'pc.ram': Cannot allocate memory" >&2; exit 1 ;;
    silent) exec sleep 600 ;;
    after-build)
        step "waiting for the tests to be built"
        [ -e "$exchange/build-ready" ] && echo "told too soon" > "$FAKE_STATE/told-too-soon"
        for _ in $(seq 1200); do [ -e "$exchange/build-ready" ] && break; sleep 0.1; done
        [ -e "$exchange/build-ready" ] || { echo "the build never came" > "$exchange/guest-error"; exit 0; }
        step "running the tests"
        echo "100% tests passed, 0 tests failed out of 3" > "$exchange/ctest.log"; echo 0 > "$exchange/ctest-status"
        step "done" ;;
    stuck) step "running the tests"; exec sleep 600 ;;
    slow)
        step "running the tests"
        for beat in 1 2 3 4 5 6 7 8; do echo "$beat" > "$exchange/alive"; sleep 0.5; done
        echo "100% tests passed, 0 tests failed out of 3" > "$exchange/ctest.log"; echo 0 > "$exchange/ctest-status"
        step "done" ;;
    guest-error) step "starting X"; echo "Xvfb did not start in the emulated machine" > "$exchange/guest-error" ;;
    pass|fail)
        step "starting X"
        if [ -z "$PREFIX_DIR" ]; then
            step "creating a Wine prefix"
            mkdir -p "$FAKE_STATE/prefix/drive_c" && echo registry > "$FAKE_STATE/prefix/system.reg"
            tar -cf "$exchange/prefix.tar" -C "$FAKE_STATE/prefix" .
        fi
        step "running the tests"
        if [ "$FAKE_MACHINE" = pass ]; then
            echo "100% tests passed, 0 tests failed out of 3" > "$exchange/ctest.log"; echo 0 > "$exchange/ctest-status"
        else
            echo "67% tests passed, 1 tests failed out of 3" > "$exchange/ctest.log"; echo 8 > "$exchange/ctest-status"
        fi
        step "done" ;;
    mounts)
        for tag in hostroot build exchange; do printf '%s' "${shares[$tag]}" > "$FAKE_STATE/share-$tag"; done
        SHARE_HOSTROOT=${shares[hostroot]} SHARE_BUILD=${shares[build]} SHARE_EXCHANGE=$exchange \
            unshare -m bash "$FAKE_MACHINE_SIDE"
        step "running the tests"
        echo "100% tests passed, 0 tests failed out of 1" > "$exchange/ctest.log"; echo 0 > "$exchange/ctest-status"
        step "done" ;;
esac
EOF
# The machine's side of "mounts", in a mount namespace of its own: the real init's steps, with the
# 9p shares bound from the folders they name; then, from inside the machine's root, what the job sees.
cat > "$work/machine-side.sh" <<'EOF'
set -u
mount --make-rprivate /
give_up() { echo "$*" > "$FAKE_STATE/gave-up"; exit 1; }
MACHINE=$FAKE_STATE/machine
mkdir -p "$MACHINE" && mount -t tmpfs tmpfs "$MACHINE" || give_up "no room for the machine"
. "$RUNNER_DIR/machine-mounts.sh"
share() {  # tag, where, options
    local from=SHARE_${1^^}
    mkdir -p "$2" && mount --rbind "${!from}" "$2" || return 1
    [[ ,$3, != *,ro,* ]] || mount -o remount,bind,ro "$2"
}
share exchange "$MACHINE/exchange" cache=none || give_up "cannot mount the exchange folder"
read_job_paths "$MACHINE/exchange" || give_up "the host gave no checkout or build tree"
make_root_fs
mount_job_trees
chroot "$new" /bin/bash -c '
    [ -f "$0/tools/vm/guest-job.sh" ] || echo "no checkout at $0"
    touch "$1/written-in-the-machine" || echo "the build tree at $1 cannot be written"
    ! touch "$0/tools/written-in-the-machine" 2>/dev/null || echo "the checkout at $0 can be written"
    [ ! -e "$2" ] || echo "/tmp is not the machine'"'"'s own: it holds $2"
' "$source_dir" "$build_dir" "$HOST_ONLY" > "$FAKE_STATE/seen-in-the-machine" 2>&1
EOF
chmod +x "$work/bin/"*

# Runs the runner with the stand-ins; its standard error goes to $work/err, its status to $status.
status=0
run() {  # machine behaviour, cache folder[, runner, build tree]
    local build=${4:-$work/build}
    mkdir -p "$build" "$work/state"
    rm -rf "$work/state/"*
    FAKE_MACHINE=$1 FAKE_STATE=$work/state NIMBORA_CACHE_DIR=$2 NIMBORA_QEMU=$work/bin/fake-qemu \
        RUNNER_DIR=$(dirname "${3:-$runner}") FAKE_MACHINE_SIDE=$work/machine-side.sh NIMBORA_VM_BOOT_LIMIT=${boot_limit:-60} NIMBORA_VM_SILENCE_LIMIT=${silence_limit:-60} \
        PATH="$work/bin:$PATH" "${3:-$runner}" "$build" > "$work/out" 2> "$work/err"
    status=$?
}

said() { grep -q -- "$1" "$work/err"; }
# Waits until the machine of the run in the background has reached the step, or the run has ended
# (two minutes at most: what it waits for takes a moment).
wait_for_step() {  # step, runner process
    local started=$SECONDS
    until [ "$(cat "$work/build/emulated-run/exchange/step" 2>/dev/null)" = "$1" ]; do
        kill -0 "$2" 2>/dev/null && [ $((SECONDS - started)) -lt 120 ] || return 1
        sleep 0.1
    done
}
# One line of ours says what failed, and it is the last thing said.
failed_saying() {
    [ "$status" -ne 0 ] && [ "$(grep -c '^dev: ' "$work/err")" -eq 1 ] && tail -n 1 "$work/err" | grep -q "^dev: .*$1"
}
machine_gone() { ! kill -0 "$(cat "$work/state/machine.pid" 2>/dev/null || echo 0)" 2>/dev/null; }
nothing_partial() { [ -z "$(find "$1" -name '.*.partial.*' 2>/dev/null)" ]; }
given() { (. "$work/state/job.env" && eval "printf '%s' \"\$$1\""); }
prefix_given() { [[ $(given PREFIX_DIR) == "$1"/wineprefix-i686-* ]]; }
prefix_not_given() { [ -z "$(given PREFIX_DIR)" ]; }
downloads() { [ "$(cat "$work/apt-downloads" 2>/dev/null | wc -l)" -eq "$1" ]; }

# --- the cache -------------------------------------------------------------------------------------

cache=$work/cache
run pass "$cache"
check "a first run passes, fetching the kernel once" eval '[ $status -eq 0 ] && downloads 1'
check "  and asks the machine to make a Wine prefix" prefix_not_given
check "  and keeps that prefix, sealed" eval '[ -f "$(echo "$cache"/wineprefix-i686-*/.contents)" ]'
check "  and leaves nothing half-made" nothing_partial "$cache"

run pass "$cache"
check "a second run uses the cached kernel and prefix" eval '[ $status -eq 0 ] && downloads 1 && prefix_given "$cache"'

echo "changed" >> "$(echo "$cache"/wineprefix-i686-*/system.reg)"
run pass "$cache"
check "a damaged prefix is found and made again" eval '[ $status -eq 0 ] && said "is damaged" && prefix_not_given'
run pass "$cache"
check "  after which it is used again" prefix_given "$cache"

rm "$(echo "$cache"/kernel-*/modules/9p.ko)"
run pass "$cache"
check "a damaged kernel folder is found and fetched again" eval '[ $status -eq 0 ] && said "is damaged" && downloads 2'

# The machine starts while the tests are still being built, and runs them once the host says they are.
echo building > "$work/build-state"
(NIMBORA_VM_BUILD_STATE=$work/build-state run after-build "$cache"; echo "$status" > "$work/after-build-status") &
wait_for_step "waiting for the tests to be built" $!
echo built > "$work/build-state"
wait
check "a machine started before the build waits for it, then runs the tests" \
    eval '[ "$(cat "$work/after-build-status")" = 0 ] && [ ! -e "$work/state/told-too-soon" ]'

# --- faults ----------------------------------------------------------------------------------------

run fail "$cache"
check "failing tests in the machine fail the run with ctest's status" eval '[ $status -eq 8 ]'

run no-start "$cache"
check "a qemu that cannot start is reported in one line" failed_saying "qemu could not start the emulated machine: .*Cannot allocate memory"

boot_limit=1 run silent "$cache"
check "a machine that never starts its job is given up" failed_saying "did not start within 1 s"
check "  and is not left running" machine_gone

silence_limit=2 run stuck "$cache"
check "a machine that stops answering is given up" failed_saying "stopped answering"
check "  and is not left running" machine_gone

silence_limit=2 run slow "$cache"
check "a machine that answers is followed however long its tests take" eval '[ $status -eq 0 ]'


run guest-error "$cache"
check "a failure inside the machine is reported in one line" failed_saying "Xvfb did not start in the emulated machine"

NIMBORA_QEMU=$work/bin/no-such-qemu "$runner" "$work/build" > /dev/null 2> "$work/err"
status=$?
check "a missing qemu says which package to install" failed_saying "install the Debian package qemu-system-x86"

# A run interrupted while the machine makes its prefix: it ends by the signal, with the machine
# stopped and nothing left that a later run would trust.
rm -rf "$work/build/emulated-run"
(FAKE_MACHINE=stuck FAKE_STATE=$work/state NIMBORA_CACHE_DIR=$work/cache2 NIMBORA_QEMU=$work/bin/fake-qemu \
    PATH="$work/bin:$PATH" exec "$runner" "$work/build" > /dev/null 2> "$work/err") &
runner_pid=$!
wait_for_step "running the tests" $runner_pid
kill -INT $runner_pid
wait $runner_pid
status=$?
check "an interrupted run ends by the signal" eval '[ $status -eq 130 ] && said "interrupted"'
check "  with the machine stopped" machine_gone
check "  and nothing half-made in the cache" nothing_partial "$work/cache2"

# A disk that fills up while the cache is made (needs a small file system of its own: root only).
mkdir -p "$work/small-cache"
if mount -t tmpfs -o size=64k tmpfs "$work/small-cache" 2>/dev/null; then
    run pass "$work/small-cache"
    check "a full disk while the cache is made is reported in one line" failed_saying "free space"
    check "  and leaves nothing half-made" nothing_partial "$work/small-cache"
else
    echo "skipped: a full disk (mounting a small file system needs root)"
fi

# A cache folder that cannot be written (a read-only file system of its own: root only).
mkdir -p "$work/read-only-cache"
if mount -t tmpfs -o ro,size=64k tmpfs "$work/read-only-cache" 2>/dev/null; then
    run pass "$work/read-only-cache/nimbora"
    check "a cache folder that cannot be written is named in one line, with what to do" \
        failed_saying "cache folder $work/read-only-cache/nimbora: .*NIMBORA_CACHE_DIR"
    umount "$work/read-only-cache"
else
    echo "skipped: a cache folder that cannot be written (mounting a file system needs root)"
fi

# --- paths -----------------------------------------------------------------------------------------

# A checkout may lie anywhere: here under /tmp, where the machine has a /tmp of its own, with a
# space, a comma and a letter beyond ASCII in its path, and reached through a symbolic link. The
# machine is told the paths in files, not on its command line; qemu is given them with its commas
# doubled; and the machine's init finds the checkout, read-only, and the build tree, writable, at
# their own paths.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
    checkout="$work/Nimbora tests, été/nimbora"
    # A file of the host's /tmp, which the machine's own /tmp does not hold.
    export HOST_ONLY=$work/bin/fake-qemu
    case $HOST_ONLY in /tmp/*) ;; *) echo "the tests' folder $work is not under /tmp"; exit 1 ;; esac
    mkdir -p "$checkout/tools" && cp -r "$(dirname "$runner")" "$checkout/tools/vm"
    ln -s "$work/Nimbora tests, été" "$work/link"
    for reached in "$checkout" "$work/link/nimbora"; do
        run mounts "$cache" "$reached/tools/vm/run-i686-tests" "$reached/build/tests-i686"
        check "a checkout reached as $reached: the run passes" eval '[ $status -eq 0 ]'
        check "  with no path on the machine's command line" eval '! grep -qF "tests, " "$work/state/kernel-command-line"'
        check "  with the build tree shared as it lies on disk" \
            eval '[ "$(cat "$work/state/share-build")" = "$checkout/build/tests-i686" ]'
        check "  where the machine finds the checkout and the build tree, writes only to the build tree, and has its own /tmp" \
            eval '[ -f "$work/state/seen-in-the-machine" ] && [ ! -s "$work/state/seen-in-the-machine" ] && [ ! -f "$work/state/gave-up" ]'
        check "  and what it wrote is in the build tree" eval '[ -f "$checkout/build/tests-i686/written-in-the-machine" ]'
        cat "$work/state/seen-in-the-machine" "$work/state/gave-up" 2>/dev/null
        rm -f "$checkout/build/tests-i686/written-in-the-machine"
    done
else
    echo "skipped: the machine's paths (a mount namespace of its own needs root)"
fi

cat "$work/err"
checks_status
