#!/bin/sh
# Makes the .deb of a build, checks its control fields, unpacks it into a
# scratch root and runs the end-to-end table on the program there.
#   deb_test.sh BUILD_DIR SCRATCH E2E_TESTS
set -eu
build=$1 scratch=$2 e2e=$3

rm -rf "$scratch"
mkdir -p "$scratch/root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
deb=$(ls "$scratch"/complex-power_*.deb)

fail() { echo "$*" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
  case "$depends" in *"$library "*) ;; *) fail "Depends lacks $library: $depends" ;; esac
done
for field in Depends Recommends Suggests; do
  case "$(dpkg-deb -f "$deb" "$field")" in *luit*) fail "$field names luit" ;; esac
done
[ "$(dpkg-deb -f "$deb" Package)" = complex-power ] || fail "wrong package name"

dpkg-deb -x "$deb" "$scratch/root"
for file in usr/bin/complex-power usr/libexec/complex-power/pause usr/share/man/man1/complex-power.1; do
  [ -f "$scratch/root/$file" ] || fail "not in the package: $file"
done
if dpkg-deb -c "$deb" | grep -q -e '\.hpp$' -e '\.a$'; then
  fail "development files in the program's package"
fi
"$e2e" -- "$scratch/root/usr/bin/complex-power"
