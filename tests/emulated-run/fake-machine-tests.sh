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

work=$(mktemp -d)
trap 'pkill -f "$work/" 2>/dev/null; umount "$work/small-cache" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
check() {  # description, command...
    local description=$1
    shift
    if "$@"; then printf 'ok      %s\n' "$description"; else printf 'FAILED  %s\n' "$description"; failures=$((failures + 1)); fi
}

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

# The fake machine: finds the exchange folder among its arguments, then does what FAKE_MACHINE says.
cat > "$work/bin/fake-qemu" <<'EOF'
#!/bin/bash
for argument in "$@"; do
    case $argument in *mount_tag=exchange*) exchange=${argument#*path=}; exchange=${exchange%%,*} ;; esac
done
echo $$ > "$FAKE_STATE/machine.pid"
cp "$exchange/job.env" "$FAKE_STATE/job.env"
. "$exchange/job.env"
step() { echo "$1" > "$exchange/step"; }
case $FAKE_MACHINE in
    no-start) echo "qemu-system-x86_64: cannot set up guest memory 'pc.ram': Cannot allocate memory" >&2; exit 1 ;;
    silent) exec sleep 600 ;;
    stuck) step "running the tests"; exec sleep 600 ;;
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
esac
EOF
chmod +x "$work/bin/"*

# Runs the runner with the stand-ins; its standard error goes to $work/err, its status to $status.
status=0
run() {  # machine behaviour, cache folder
    mkdir -p "$work/build" "$work/state"
    rm -rf "$work/state/"*
    FAKE_MACHINE=$1 FAKE_STATE=$work/state NIMBORA_CACHE_DIR=$2 NIMBORA_QEMU=$work/bin/fake-qemu \
        NIMBORA_VM_BOOT_LIMIT=${boot_limit:-60} NIMBORA_VM_JOB_LIMIT=${job_limit:-60} PATH="$work/bin:$PATH" \
        "$runner" "$work/build" > "$work/out" 2> "$work/err"
    status=$?
}

said() { grep -q -- "$1" "$work/err"; }
# One line of ours says what failed, and it is the last thing said.
failed_saying() {
    [ "$status" -ne 0 ] && [ "$(grep -c '^dev: ' "$work/err")" -eq 1 ] && tail -n 1 "$work/err" | grep -q "^dev: .*$1"
}
machine_gone() { ! kill -0 "$(cat "$work/state/machine.pid" 2>/dev/null || echo 0)" 2>/dev/null; }
nothing_partial() { [ -z "$(find "$1" -name '.*.partial.*' 2>/dev/null)" ]; }
prefix_given() { grep -q "^PREFIX_DIR='$1/wineprefix-i686-" "$work/state/job.env"; }
prefix_not_given() { grep -q "^PREFIX_DIR=''" "$work/state/job.env"; }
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

# --- faults ----------------------------------------------------------------------------------------

run fail "$cache"
check "failing tests in the machine fail the run with ctest's status" eval '[ $status -eq 8 ]'

run no-start "$cache"
check "a qemu that cannot start is reported in one line" failed_saying "qemu could not start the emulated machine: .*Cannot allocate memory"

boot_limit=1 run silent "$cache"
check "a machine that never starts its job is given up" failed_saying "did not start within 1 s"
check "  and is not left running" machine_gone

job_limit=2 run stuck "$cache"
check "a machine that never reports back is given up" failed_saying "did not report back"
check "  and is not left running" machine_gone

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
for _ in $(seq 100); do [ "$(cat "$work/build/emulated-run/exchange/step" 2>/dev/null)" = "running the tests" ] && break; sleep 0.1; done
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

cat "$work/err"; echo "$failures failed"
[ $failures -eq 0 ]
