#!/bin/sh
# Checks the built launcher as a file: only Windows DLLs imported, SetDefaultDllDirectories
# looked up by name rather than imported, COM and the accessibility library loaded when a screen
# reader first asks rather than at start-up, nothing of the timing build, and no packer's sections.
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
if echo "$imports" | grep -i -q -E 'DLL Name: (ole32|oleaut32|oleacc)\.dll'; then
    echo "COM or the accessibility library is imported: it would load at every start" >&2
    exit 1
fi
grep -q LresultFromObject "$exe" || { echo "the accessibility library is never looked up" >&2; exit 1; }
if LC_ALL=C grep -q -a -P 'N\x00I\x00M\x00B\x00O\x00R\x00A\x00_\x00S\x00T\x00A\x00M\x00P\x00S' "$exe"; then
    echo "the program carries the timing build's stamps" >&2
    exit 1
fi
sections=$("$objdump" -h "$exe" | awk '/^ *[0-9]+ /{print $2}')
for section in $sections; do
    case $section in
        UPX*|.aspack|.petite|.MPRESS*) echo "$exe is packed ($section)" >&2; exit 1 ;;
    esac
done
echo "$(basename "$exe"): sections $(echo $sections)"
