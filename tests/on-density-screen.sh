#!/bin/sh
# Runs a test program on the screen kept for the tests that change the screen's density, where one is
# given (NIMBORA_DENSITY_DISPLAY, the X display of their Wine session), so that they may run beside
# the tests on the main screen; else on the main screen.
#   on-density-screen.sh COMMAND...
[ -z "${NIMBORA_DENSITY_DISPLAY:-}" ] || export DISPLAY="$NIMBORA_DENSITY_DISPLAY"
exec "$@"
