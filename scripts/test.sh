#!/bin/sh
# Installs what is missing, builds everything and runs every test; exits
# non-zero on any failure. build-tests/ is the Linux build, build-windows/
# the 32-bit Windows one, whose programs the Linux build's tests run under
# Wine.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-packages.sh cmake make g++ libgtest-dev python3 libc-bin \
  g++-mingw-w64-i686 wine wine32:i386
command -v luit >/dev/null 2>&1 || sh scripts/install-packages.sh luit

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-windows -D CMAKE_BUILD_TYPE=Release \
  -D CMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
cmake --build build-windows --parallel "$jobs"

cmake -S . -B build-tests -D CMAKE_BUILD_TYPE=RelWithDebInfo \
  -D COMPLEX_POWER_WINDOWS_BUILD="$PWD/build-windows"
cmake --build build-tests --parallel "$jobs"
ctest --test-dir build-tests --output-on-failure --parallel "$jobs"
