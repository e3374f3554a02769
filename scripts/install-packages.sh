#!/bin/sh
# Installs the Debian packages named on the command line that are missing,
# through sudo when not root. Quiet when nothing is missing. A name ending in
# :i386 adds the i386 architecture to dpkg first (wine32 needs it).
set -eu

as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"

installed() {
  dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'
}
# A name may be alternatives, "a|b": any of them installed will do, else
# the first is installed (busybox|busybox-static, which conflict: the
# user's choice is kept).
missing=""
for choice in "$@"; do
  found=""
  rest=$choice
  while [ -n "$rest" ]; do
    package=${rest%%|*}
    case "$rest" in *"|"*) rest=${rest#*|} ;; *) rest="" ;; esac
    if installed "$package"; then found=yes; break; fi
  done
  [ -n "$found" ] || missing="$missing ${choice%%|*}"
done
[ -n "$missing" ] || exit 0

case "$missing" in
  *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $as_root dpkg --add-architecture i386
    ;;
esac
echo "Installing:$missing" >&2
log=$(mktemp)
# env, not a plain assignment before the command: sudo's env_reset would
# drop it, and a debconf question would then wait unseen behind the log.
# No recommended packages: the build and the tests need none of them.
# shellcheck disable=SC2086 # the package names are meant to split
if ! { $as_root apt-get update -qq &&
  $as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends $missing; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
