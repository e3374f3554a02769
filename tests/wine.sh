#!/bin/sh
# Starts or stops the one wineserver that a batch of Windows tests shares,
# in the prefix named by WINEPREFIX, with HOME the folder HOME_FOLDER of the
# tests' own (made empty at the start, and checked at the stop that Wine
# left no menu entry or XDG folder there, and so none in a user's home).
#   wine.sh start|stop HOME_FOLDER
set -eu
home=$2
case "$1" in
  start)
    rm -rf "$home"
    mkdir -p "$WINEPREFIX" "$home"
    # It stays until stopped (no start-up cost per run), so it must not hold
    # on to the output of whoever started it.
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit >/dev/null 2>&1 </dev/null  # creates the prefix once
    ;;
  stop)
    wineserver -k || true
    left=$(ls -A "$home")
    [ -z "$left" ] || { echo "Wine wrote into its home $home: $left" >&2; exit 1; }
    ;;
esac
