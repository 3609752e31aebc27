#!/bin/sh
# Mounts or unmounts the small file systems of the copy's tests, each holding a game folder with
# its "rna.ini": one of 64 KiB that a copy fills (mount), and one mounted read-only
# (mount-read-only), since under Wine running as root a folder cannot be made unwritable otherwise.
# Mounting needs root; where it is not allowed, no marker file is made and the tests say they skipped.
set -u
action=$1
dir=$2
mount_with_game_folder() {  # marker
    mkdir -p "$dir"
    if mountpoint -q "$dir"; then umount "$dir"; fi
    mount -t tmpfs -o size=64k tmpfs "$dir" 2>/dev/null || return 1
    mkdir "$dir/game"
    printf 'old settings' > "$dir/game/rna.ini"
    : > "$dir/$1"
}
case $action in
mount)
    if mount_with_game_folder small-disk.marker; then
        echo "mounted a 64 KiB file system at $dir"
    else
        echo "could not mount a small file system here: the disk-full test will be skipped"
    fi
    ;;
mount-read-only)
    if mount_with_game_folder read-only.marker && mount -o remount,ro "$dir"; then
        echo "mounted a read-only file system at $dir"
    else
        if mountpoint -q "$dir"; then umount "$dir"; fi
        echo "could not mount a read-only file system here: the read-only folder test will be skipped"
    fi
    ;;
unmount)
    if mountpoint -q "$dir"; then umount "$dir"; fi
    ;;
esac
exit 0
