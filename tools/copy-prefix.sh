#!/bin/bash
# Copies a Wine prefix for tests that need a session of their own: everything as it is, but Wine's
# own system folder (nine tenths of the prefix, over 500 MB) as hard links to the original's files,
# which no test and no session writes to. Seven prefixes made so would otherwise take some 4 GB, more
# than a small CI machine has to spare. Made aside and moved into place, so that a copy cut short is
# never taken for one made.
#   copy-prefix.sh FROM TO
set -euo pipefail
from=$1 to=$2
system=drive_c/windows/system32
rm -rf "$to" "$to.partial"
mkdir -p "$to.partial"
tar -C "$from" --exclude="./$system" -cf - . | tar -C "$to.partial" -xf -
# Hard links need the same file system; elsewhere (never in ./build) a copy does.
cp -al "$from/$system" "$to.partial/$system" 2>/dev/null || { rm -rf "${to:?}.partial/$system"; cp -a "$from/$system" "$to.partial/$system"; }
mv "$to.partial" "$to"
