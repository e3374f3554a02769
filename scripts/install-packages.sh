#!/bin/sh
# Installs the Debian packages named on the command line that are missing,
# through sudo when not root. Quiet when nothing is missing. A name ending in
# :i386 adds the i386 architecture to dpkg first (wine32 needs it). The name
# luit asks for a luit that knows code page 866: Debian 12's x11-utils brings
# an older one that does not, which the luit package replaces (apt then
# removes x11-utils).
set -eu

as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"

luit_knows_cp866() {
  [ "$(printf '\217' | LC_ALL=C.UTF-8 luit -c -encoding CP866 2>/dev/null)" = "П" ]
}

missing=""
for package in "$@"; do
  if [ "$package" = luit ]; then
    luit_knows_cp866 || missing="$missing luit"
    continue
  fi
  if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing="$missing $package"
  fi
done
[ -n "$missing" ] || exit 0

case "$missing" in
  *:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $as_root dpkg --add-architecture i386
    ;;
esac
echo "Installing:$missing" >&2
log=$(mktemp)
# shellcheck disable=SC2086 # the package names are meant to split
if ! { $as_root apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
