#!/bin/sh
# Mounts or unmounts the 64 KiB file system of the disk-full test. Mounting needs root; where it
# is not allowed, no marker file is made and the test says it skipped.
set -u
action=$1
dir=$2
case $action in
mount)
    mkdir -p "$dir"
    if mountpoint -q "$dir"; then umount "$dir"; fi
    if mount -t tmpfs -o size=64k tmpfs "$dir" 2>/dev/null; then
        : > "$dir/small-disk.marker"
        echo "mounted a 64 KiB file system at $dir"
    else
        echo "could not mount a small file system here: the disk-full test will be skipped"
    fi
    ;;
unmount)
    if mountpoint -q "$dir"; then umount "$dir"; fi
    ;;
esac
exit 0
