#!/bin/sh
# Installs what is missing, builds everything in build-tests/ and runs every
# test; exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-packages.sh cmake make g++ libgtest-dev python3 libc-bin
command -v luit >/dev/null 2>&1 || sh scripts/install-packages.sh luit

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-tests -D CMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tests --parallel "$jobs"
ctest --test-dir build-tests --output-on-failure --parallel "$jobs"
