#!/bin/sh
# Checks the built launcher as a file: only Windows DLLs imported, SetDefaultDllDirectories
# looked up by name rather than imported, and no packer's sections.
set -eu
exe=$1
check_imports=$2
"$check_imports" "$exe"
case $(file -b "$exe") in
    *x86-64*) objdump=x86_64-w64-mingw32-objdump ;;
    *) objdump=i686-w64-mingw32-objdump ;;
esac
imports=$("$objdump" -p "$exe")
if echo "$imports" | grep -q SetDefaultDllDirectories; then
    echo "SetDefaultDllDirectories is imported: the program would not start on Windows without it" >&2
    exit 1
fi
grep -q SetDefaultDllDirectories "$exe" || { echo "SetDefaultDllDirectories is never looked up" >&2; exit 1; }
sections=$("$objdump" -h "$exe" | awk '/^ *[0-9]+ /{print $2}')
for section in $sections; do
    case $section in
        UPX*|.aspack|.petite|.MPRESS*) echo "$exe is packed ($section)" >&2; exit 1 ;;
    esac
done
echo "$(basename "$exe"): sections $(echo $sections)"
