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

depends=$(dpkg-deb -f "$program" Depends)
for library_package in libc6 libstdc++6; do
  case "$depends" in *"$library_package "*) ;; *) fail "Depends lacks $library_package: $depends" ;; esac
done
for deb in "$program" "$library"; do
  for field in Depends Recommends Suggests; do
    case "$(dpkg-deb -f "$deb" "$field")" in *luit*) fail "$deb: $field names luit" ;; esac
  done
done
# Each package's name, section and Multi-Arch (a line that CPack writes
# after the section's value).
for row in "complex-power math foreign" "libcomplex-power-dev libdevel same"; do
  # shellcheck disable=SC2086 # the row's words
  set -- $row
  deb=$program
  [ "$1" = complex-power ] || deb=$library
  for field in Package:$1 Section:$2 Multi-Arch:$3; do
    value=$(dpkg-deb -f "$deb" "${field%%:*}")
    [ "$value" = "${field#*:}" ] || fail "$deb: ${field%%:*} is '$value', not '${field#*:}'"
  done
done

dpkg-deb -x "$program" "$scratch/root"
dpkg-deb -x "$library" "$scratch/root"

# lintian says nothing, at any level (it says that root runs it, which is
# no tag), but for one kind of false hint: it reads every run of four
# printable bytes in a program as text, machine code too, where "\twtH"
# (ja, then a REX prefix) reads as a misspelled "with". Such a hint is
# taken only for a word that is in none of the program's own strings (its
# read-only data, its dynamic symbols' names).
report=$(lintian -I -E --pedantic "$program" "$library" 2>&1) || fail "lintian failed: $report"
printf '%s\n' "$report" | grep '^[A-Z]: ' | while read -r level package tag word rest; do
  file=$(printf '%s\n' "$rest" | sed -n 's/.*\[\(.*\)\]$/\1/p')
  if [ "$level $tag" = "I: spelling-error-in-binary" ] && [ -n "$file" ]; then
    objcopy -O binary --only-section=.rodata --only-section=.dynstr "$scratch/root/$file" "$scratch/strings"
    strings -a "$scratch/strings" | grep -q -F -- "$word" || continue
  fi
  fail "lintian: $level $package $tag $word $rest"
done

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
# The pkg-config file and the manual pages name the folders of /usr.
grep -qx 'prefix=/usr' "$scratch/root/usr/lib/$multiarch/pkgconfig/complex_power.pc" ||
  fail "the package's pkg-config file names another prefix than /usr"
for page in usr/share/man/man1/complex-power.1.gz usr/share/man/ru/man1/complex-power.1.gz; do
  [ "$(gzip -dc "$scratch/root/$page" | grep -c '^\.I.* "/usr/libexec/complex-power/pause"')" -eq 2 ] ||
    fail "$page does not name /usr/libexec/complex-power/pause twice"
done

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
# The stripped static library holds machine code, whatever LTO the build
# had: a program built without LTO links it.
consumer=$(dirname "$0")/consumer/main.cpp
c++ -std=c++17 -fno-lto -o "$scratch/app" -I "$scratch/root/usr/include" "$consumer" \
  "$scratch/root/usr/lib/$multiarch/libcomplex_power.a" || fail "the package's static library does not link"
[ "$("$scratch/app")" = "-7 24" ] || fail "a program of the package's static library printed otherwise"

# path_without NAME: a folder of the first of each name on PATH, as the
# shell finds it (ln leaves a name that is there already), but NAME.
path_without() {
  bin=$scratch/path-without-$1
  mkdir -p "$bin"
  old_ifs=$IFS
  IFS=:
  for folder in $PATH; do
    ln -s "$folder"/* "$bin/" 2>/dev/null || true
  done
  IFS=$old_ifs
  rm -f "$bin/$1"
}
# Without dpkg-shlibdeps (Debian package dpkg-dev), or without file, which
# finds the programs for it, cpack makes no package and says what is
# missing: each row a PATH of every program but that one.
for row in dpkg-shlibdeps:dpkg-dev file:file; do
  missing=${row%%:*} package=${row#*:}
  path_without "$missing"
  if said=$(env PATH="$bin" cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/without-$missing" 2>&1); then
    fail "cpack without $missing succeeded: $said"
  fi
  said=$(printf '%s\n' "$said" | tr -s ' \n' '  ')  # CMake wraps its messages
  case "$said" in
    *"not found: $missing."*"apt install"*"$package"*) ;;
    *) fail "cpack without $missing does not say so and name $package: $said" ;;
  esac
  ! ls "$scratch/without-$missing"/*.deb >/dev/null 2>&1 || fail "cpack without $missing made a package"
done

# A dpkg-shlibdeps that runs but says nothing: cpack stops, says so, and
# leaves no program's package.
path_without dpkg-shlibdeps
printf '#!/bin/sh\nexit 0\n' >"$bin/dpkg-shlibdeps"
chmod 755 "$bin/dpkg-shlibdeps"
if said=$(env PATH="$bin" cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/silent" 2>&1); then
  fail "cpack with a silent dpkg-shlibdeps succeeded: $said"
fi
said=$(printf '%s\n' "$said" | tr -s ' \n' '  ')
case "$said" in
  *"Depends names no C and C++ library"*) ;;
  *) fail "cpack with a silent dpkg-shlibdeps does not say that Depends lacks the libraries: $said" ;;
esac
! ls "$scratch/silent"/complex-power_*.deb >/dev/null 2>&1 || fail "cpack with a silent dpkg-shlibdeps made the program's package"
