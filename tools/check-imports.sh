#!/bin/sh
# Fails unless the program imports only DLLs that come with Windows itself (no C++ runtime,
# no GCC support library, no threads library beside the exe).
set -eu
exe=$1
objdump=${OBJDUMP:-}
if [ -z "$objdump" ]; then
    case $(file -b "$exe") in
        *x86-64*) objdump=x86_64-w64-mingw32-objdump ;;
        *) objdump=i686-w64-mingw32-objdump ;;
    esac
fi
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports found in $exe" >&2; exit 1; }
bad=0
for dll in $dlls; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
        kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll|comctl32.dll|\
        windowscodecs.dll|msvcrt.dll|version.dll|uxtheme.dll|api-ms-win-*) ;;
        *) echo "$exe imports $dll, which is not part of Windows" >&2; bad=1 ;;
    esac
done
[ $bad -eq 0 ] && echo "$(basename "$exe") imports only Windows DLLs: $(echo $dlls)"
exit $bad
