#!/bin/sh
# Installs what is missing, builds everything and runs every test; exits
# non-zero on any failure. build-tests/ is the Linux build, build-windows/
# the 32-bit Windows one, whose programs the Linux build's tests run under
# Wine.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-packages.sh cmake make g++ libgtest-dev python3 libc-bin locales \
  binutils dpkg-dev file man-db util-linux lintian pkgconf g++-mingw-w64-i686 wine wine32:i386 \
  clang libclang-rt-14-dev libbenchmark-dev libmpc-dev

jobs=$(nproc 2>/dev/null || echo 2)
# build DIR [CMAKE OPTIONS...]
build() {
  dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" --parallel "$jobs"
}
windows="-D CMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake"

# shellcheck disable=SC2086 # $windows is meant to split
build build-windows -D CMAKE_BUILD_TYPE=Release $windows
# For the prefix /usr, as Debian packages are.
build build-tests -D CMAKE_BUILD_TYPE=RelWithDebInfo -D CMAKE_INSTALL_PREFIX=/usr \
  -D COMPLEX_POWER_WINDOWS_BUILD="$PWD/build-windows"
ctest --test-dir build-tests --output-on-failure --parallel "$jobs"

# The unit and end-to-end tests again under AddressSanitizer and UBSan.
build build-sanitize -D CMAKE_BUILD_TYPE=RelWithDebInfo -D COMPLEX_POWER_SANITIZE=ON
ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"

# A minute of fuzzing the reader and the dialogue (clang's libFuzzer).
build build-fuzz -D CMAKE_CXX_COMPILER=clang++ -D CMAKE_BUILD_TYPE=RelWithDebInfo -D COMPLEX_POWER_FUZZ=ON
ctest --test-dir build-fuzz --output-on-failure

# The profiling builds, Linux and Windows, run their own tests only.
# shellcheck disable=SC2086
build build-windows-profiling -D CMAKE_BUILD_TYPE=Release $windows -D COMPLEX_POWER_PROFILING=ON
build build-profiling -D CMAKE_BUILD_TYPE=RelWithDebInfo -D COMPLEX_POWER_PROFILING=ON \
  -D COMPLEX_POWER_WINDOWS_BUILD="$PWD/build-windows-profiling"
ctest --test-dir build-profiling --output-on-failure --parallel "$jobs" -L profiling
