# How the emulated machine makes its file system. Its root is the host's own, shared read-only over
# 9p, with a writable layer in memory on top, and /tmp and /run fresh of its own; then the checkout
# (read-only) and its test build tree (writable) at their own paths, on top of whatever the machine
# has there, so that a checkout under /tmp is found as surely as one anywhere else.
#
# Sourced by the machine's init (busybox sh), with MACHINE empty. The host's tests source it too, in
# a mount namespace of their own, with MACHINE a folder that stands for the machine's root and a
# share() that binds folders where the machine mounts its 9p shares.

# A share of the host's, by its tag: the host's root (hostroot), the build tree (build) and the
# folder the two exchange files through (exchange).
share() {  # tag, where, options
    mkdir -p "$2" && mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,$3" "$1" "$2"
}

# The job's paths, each in a file of its own in the exchange folder, written by the host: unlike the
# kernel's command line, a file splits a path at no character.
read_job_paths() {  # exchange folder
    source_dir=$(cat "$1/source-dir") && build_dir=$(cat "$1/build-dir") && [ -n "$source_dir" ] && [ -n "$build_dir" ]
}

# Sets new to the machine's root, made from the host's.
make_root_fs() {
    share hostroot "$MACHINE/lower" ro,cache=loose || give_up "cannot mount the host's root"
    mkdir -p "$MACHINE/layer" && mount -t tmpfs -o mode=0755 tmpfs "$MACHINE/layer" &&
        mkdir -p "$MACHINE/layer/upper" "$MACHINE/layer/work" "$MACHINE/root-fs" ||
        give_up "cannot make the writable layer"
    mount -t overlay overlay -o "lowerdir=$MACHINE/lower,upperdir=$MACHINE/layer/upper,workdir=$MACHINE/layer/work" \
        "$MACHINE/root-fs" || give_up "cannot lay a writable layer over the host's root"
    new=$MACHINE/root-fs
    mount -t proc proc "$new/proc" && mount -t sysfs sysfs "$new/sys" && mount -t devtmpfs devtmpfs "$new/dev" &&
        mkdir -p "$new/dev/pts" "$new/dev/shm" && mount -t devpts devpts "$new/dev/pts" &&
        mount -t tmpfs tmpfs "$new/dev/shm" && mount -t tmpfs tmpfs "$new/tmp" && mount -t tmpfs tmpfs "$new/run" ||
        give_up "cannot mount the machine's own /proc, /sys, /dev, /tmp and /run"
}

# The checkout and its build tree at their own paths (CTest's files hold absolute paths), and the
# exchange folder and the host's root as they are, without the machine's layer, for the job.
mount_job_trees() {
    mkdir -p "$new$source_dir" && mount --bind "$MACHINE/lower$source_dir" "$new$source_dir" ||
        give_up "cannot mount the checkout at $source_dir"
    [ -f "$new$source_dir/tools/vm/guest-job.sh" ] || give_up "the machine sees no checkout at $source_dir"
    share build "$new$build_dir" cache=loose || give_up "cannot mount the build tree at $build_dir"
    mkdir -p "$new/run/nimbora/exchange" "$new/run/nimbora/host" &&
        mount --bind "$MACHINE/exchange" "$new/run/nimbora/exchange" && mount --bind "$MACHINE/lower" "$new/run/nimbora/host" ||
        give_up "cannot mount the exchange folder and the host's root for the job"
}
