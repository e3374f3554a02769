#!/bin/sh
# Starts or stops the one wineserver that a batch of Windows tests shares,
# in the prefix named by WINEPREFIX.
set -eu
case "$1" in
  start)
    mkdir -p "$WINEPREFIX"
    # It stays until stopped (no start-up cost per run), so it must not hold
    # on to the output of whoever started it.
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit >/dev/null 2>&1 </dev/null  # creates the prefix once
    ;;
  stop)
    wineserver -k || true
    ;;
esac
