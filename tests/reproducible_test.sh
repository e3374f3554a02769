#!/bin/sh
# Two builds of this source, from copies in folders of different names made
# a few seconds apart, the first under umask 077 and the second under 022,
# give the same bytes: both Debian packages, of a Release build in the
# source tree and of a build of the default type (with debugging
# information) in a folder of another name outside it, the Windows zip,
# whose program carries no link time in its header, and the Windows
# installer, which stores no file's time. Whatever the umask, the
# packages' folders are 0755, their files 0644 and their programs 0755.
#   reproducible_test.sh SCRATCH
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
scratch=$1
jobs=$(nproc 2>/dev/null || echo 2)

rm -rf "$scratch"
mkdir -p "$scratch"
for row in one:077 a-second-folder:022; do
  name=${row%%:*}
  umask "${row#*:}"
  copy=$scratch/$name/complex-power
  mkdir -p "$copy"
  # The source as it stands, without the builds in it.
  (cd "$source" && tar --exclude=./.git --exclude='./build*' --exclude=./out -cf - .) |
    tar -C "$copy" -xf -
  cmake -S "$copy" -B "$copy/build-deb" -D CMAKE_BUILD_TYPE=Release -D CMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$copy/build-deb" --parallel "$jobs" >/dev/null
  cpack -G DEB --config "$copy/build-deb/CPackConfig.cmake" -B "$copy/packages" >/dev/null
  outside=$scratch/$name-build
  cmake -S "$copy" -B "$outside" -D CMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$outside" --parallel "$jobs" >/dev/null
  cpack -G DEB --config "$outside/CPackConfig.cmake" -B "$copy/packages/default-type" >/dev/null
  cmake -S "$copy" -B "$copy/build-windows" -D CMAKE_BUILD_TYPE=Release \
    -D CMAKE_TOOLCHAIN_FILE="$copy/cmake/i686-w64-mingw32.cmake" >/dev/null
  cmake --build "$copy/build-windows" --parallel "$jobs" >/dev/null
  cpack -G ZIP --config "$copy/build-windows/CPackConfig.cmake" -B "$copy/packages" >/dev/null
  cpack -G NSIS --config "$copy/build-windows/CPackConfig.cmake" -B "$copy/packages" >/dev/null
  (cd "$copy/packages" && sha256sum ./*.deb ./*.zip ./*.exe ./default-type/*.deb) >"$copy/checksums"
  sleep 2
done
umask 022

one=$scratch/one/complex-power
two=$scratch/a-second-folder/complex-power
# The modes in the Debian packages of the umask-077 build, and in the ar
# archive that each is.
for deb in "$one"/packages/*.deb "$one"/packages/default-type/*.deb; do
  modes=$(dpkg-deb -c "$deb" | awk '{ print $1 " " $6 }')
  wrong=$(printf '%s\n' "$modes" | grep -v \
    -e '^drwxr-xr-x ' -e '^-rw-r--r-- ' -e '^-rwxr-xr-x \./usr/\(bin\|libexec/complex-power\)/[^/]*$') || true
  [ -z "$wrong" ] || { echo "$deb, built under umask 077, has wrong modes:" >&2; echo "$wrong" >&2; exit 1; }
  wrong=$(ar tv "$deb" | grep -v '^rw-r--r-- ') || true
  [ -z "$wrong" ] || { echo "$deb, built under umask 077, has wrong ar modes:" >&2; echo "$wrong" >&2; exit 1; }
done
if ! cmp -s "$one/checksums" "$two/checksums"; then
  echo "two builds of one source gave different packages:" >&2
  diff "$one/checksums" "$two/checksums" >&2 || true
  exit 1
fi
# The header's TimeDateStamp, at 8 bytes into the PE header.
stamp=$(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
print(struct.unpack_from("<I", data, pe + 8)[0])' "$one/build-windows/bin/complex-power.exe")
[ "$stamp" = 0 ] || { echo "complex-power.exe carries a link time: $stamp" >&2; exit 1; }
echo "two builds gave the same packages:"
cat "$one/checksums"
