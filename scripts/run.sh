#!/bin/sh
# Installs what is missing, builds the calculator and starts it.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-packages.sh cmake make g++
cmake -S . -B build -D CMAKE_BUILD_TYPE=Release -D COMPLEX_POWER_TESTS=OFF >/dev/null
cmake --build build --parallel >/dev/null
exec build/bin/complex-power
