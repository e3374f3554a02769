#!/bin/sh
# Makes the two .deb packages of a build, checks them with lintian and
# their control fields, unpacks both into a scratch root and runs the
# end-to-end table on the program there.
#   deb_test.sh BUILD_DIR SCRATCH E2E_TESTS
set -eu
build=$1 scratch=$2 e2e=$3

rm -rf "$scratch"
mkdir -p "$scratch/root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
program=$(ls "$scratch"/complex-power_*.deb)
library=$(ls "$scratch"/libcomplex-power-dev_*.deb)

fail() { echo "$*" >&2; exit 1; }

# Not one error or warning, no hint of missing hardening, and nothing left
# to strip (sections that Debian's dh_strip removes, debugging information
# in the static library); lintian must run for that (it also says that
# root runs it, which is no tag).
report=$(lintian --fail-on error,warning --display-info --info "$program" "$library" 2>&1) ||
  fail "lintian failed: $report"
case "$report" in *hardening-* | *unstripped-* | *-unneeded-section*) fail "lintian: $report" ;; esac

depends=$(dpkg-deb -f "$program" Depends)
for library_package in libc6 libstdc++6; do
  case "$depends" in *"$library_package "*) ;; *) fail "Depends lacks $library_package: $depends" ;; esac
done
for deb in "$program" "$library"; do
  for field in Depends Recommends Suggests; do
    case "$(dpkg-deb -f "$deb" "$field")" in *luit*) fail "$deb: $field names luit" ;; esac
  done
done
[ "$(dpkg-deb -f "$program" Package)" = complex-power ] || fail "wrong package name"
[ "$(dpkg-deb -f "$library" Package)" = libcomplex-power-dev ] || fail "wrong package name"

dpkg-deb -x "$program" "$scratch/root"
dpkg-deb -x "$library" "$scratch/root"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for file in usr/bin/complex-power usr/libexec/complex-power/pause \
  usr/share/man/man1/complex-power.1.gz usr/share/man/ru/man1/complex-power.1.gz \
  usr/share/lintian/overrides/complex-power usr/share/applications/complex-power.desktop \
  usr/share/icons/hicolor/scalable/apps/complex-power.svg \
  usr/share/doc/complex-power/copyright usr/share/doc/complex-power/changelog.gz \
  usr/include/complex_power.hpp "usr/lib/$multiarch/libcomplex_power.a" \
  "usr/lib/$multiarch/cmake/ComplexPower/ComplexPowerConfigVersion.cmake" \
  "usr/lib/$multiarch/pkgconfig/complex_power.pc" \
  usr/share/doc/libcomplex-power-dev/copyright usr/share/doc/libcomplex-power-dev/changelog.gz; do
  [ -f "$scratch/root/$file" ] || fail "not in the packages: $file"
done
if dpkg-deb -c "$program" | grep -q -e '\.hpp$' -e '\.a$' -e '\.pc$'; then
  fail "development files in the program's package"
fi

# The menu entry is valid, names a program of the package, and its icon is SVG.
entry=$scratch/root/usr/share/applications/complex-power.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
for key in Exec TryExec; do
  command=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$entry")
  [ -x "$scratch/root/usr/bin/$command" ] || fail "$key=$command is not a program of the package"
done
xmllint --noout "$scratch/root/usr/share/icons/hicolor/scalable/apps/complex-power.svg" ||
  fail "the icon is not well-formed SVG"
"$e2e" --gtest_filter=-Memory.* -- "$scratch/root/usr/bin/complex-power"
