#!/bin/bash
# Runs inside the emulated machine: makes a fresh 32-bit Wine prefix at $WINEPREFIX, set up as the
# tests need it, and packs it into the given archive for the host to keep. The host keys its cache
# on this file, so any change here makes a new prefix.
set -eu
archive=$1
wine=/usr/lib/wine/wine
"$wine" wineboot -i >/dev/null 2>&1
# Wine draws the window frames itself: without a window manager, windows then have their real
# size and close at once. A crashing program must not start Wine's debugger, which waits for ever.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
# No program of Wine's own asks for the desktop as a session starts (tools/wine-session.sh).
"$wine" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\RunServices' /v winemenubuilder /f >/dev/null 2>&1
wineserver -w
tar -cf "$archive.partial" -C "$WINEPREFIX" .
mv "$archive.partial" "$archive"
