#!/bin/sh
# Installs what is missing, builds everything and runs every test; exits
# non-zero on any failure. build-tests/ is the Linux build, build-windows/
# the 32-bit Windows one, whose programs the Linux build's tests run under
# Wine.
set -eu
cd "$(dirname "$0")/.."

# file: cpack's dpkg-shlibdeps step runs it on each program of a .deb.
# wine64: the installer's test in a 64-bit (WOW64) prefix too.
# busybox, mksh, zsh: the pause under each interactive shell's job control.
sh scripts/install-packages.sh cmake make ninja-build g++ libgtest-dev python3 libc-bin locales \
  binutils dpkg-dev file man-db util-linux lintian pkgconf desktop-file-utils libxml2-utils tmux strace \
  'busybox|busybox-static' mksh zsh \
  g++-mingw-w64-i686 wine wine32:i386 wine64 nsis librsvg2-bin icoutils \
  clang clang-format clang-tidy libclang-rt-dev libbenchmark-dev libmpc-dev

jobs=$(nproc 2>/dev/null || echo 2)
# build DIR [CMAKE OPTIONS...]
build() {
  dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" --parallel "$jobs"
}
# check DIR [CTEST OPTIONS...]: a run that matches no test is a failure.
check() {
  dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@"
}
windows="-D CMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake"
tests="-D COMPLEX_POWER_TESTS=ON"

# shellcheck disable=SC2086 # $windows and $tests are meant to split
build build-windows -D CMAKE_BUILD_TYPE=Release $windows $tests
# For the prefix /usr, as Debian packages are.
# shellcheck disable=SC2086
build build-tests -D CMAKE_BUILD_TYPE=RelWithDebInfo $tests -D COMPLEX_POWER_BENCH=ON \
  -D CMAKE_INSTALL_PREFIX=/usr -D COMPLEX_POWER_WINDOWS_BUILD="$PWD/build-windows"
check build-tests --parallel "$jobs"
# What needs root, a mount namespace, a terminal or a tool that is not here.
sh scripts/skipped.sh build-tests

# A user's build: nothing but the compiler and CMake, every other find
# disabled, and an absolute libexec folder, outside the prefix.
plain=$PWD/build-plain
build build-plain -D CMAKE_BUILD_TYPE=Release \
  -D CMAKE_DISABLE_FIND_PACKAGE_GTest=ON -D CMAKE_DISABLE_FIND_PACKAGE_Python3=ON \
  -D CMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -D CMAKE_DISABLE_FIND_PACKAGE_MPC=ON \
  -D CMAKE_INSTALL_PREFIX="$plain/root" -D CMAKE_INSTALL_LIBEXECDIR="$plain/libexec-absolute"
rm -rf "$plain/root" "$plain/libexec-absolute"
cmake --install build-plain >/dev/null
printf '3 4 2\n' | "$plain/root/bin/complex-power" | iconv -f CP866 -t UTF-8 >"$plain/run.txt"
for line in "Для продолжения нажмите любую клавишу" "Действительная часть -7" "Мнимая часть 24"; do
  grep -q "$line" "$plain/run.txt" || { echo "the installed program did not print: $line" >&2; exit 1; }
done
# Its manual page names the helper in that libexec folder.
gzip -dc "$plain/root/share/man/man1/complex-power.1.gz" | grep -qF "\"$plain/libexec-absolute/complex-power/pause\"" ||
  { echo "the installed manual page does not name $plain/libexec-absolute/complex-power/pause" >&2; exit 1; }

# Two builds of one source, in two folders, give the same packages.
sh tests/reproducible_test.sh "$PWD/build-reproducible"

# The unit and end-to-end tests again under AddressSanitizer and UBSan.
# shellcheck disable=SC2086
build build-sanitize -D CMAKE_BUILD_TYPE=RelWithDebInfo $tests -D COMPLEX_POWER_SANITIZE=ON
check build-sanitize --parallel "$jobs"

# A minute of fuzzing the reader and the dialogue (clang's libFuzzer).
build build-fuzz -D CMAKE_CXX_COMPILER=clang++ -D CMAKE_BUILD_TYPE=RelWithDebInfo -D COMPLEX_POWER_FUZZ=ON
check build-fuzz

# The profiling builds, Linux and Windows, run their own tests only.
# shellcheck disable=SC2086
build build-windows-profiling -D CMAKE_BUILD_TYPE=Release $windows -D COMPLEX_POWER_PROFILING=ON
# shellcheck disable=SC2086
build build-profiling -D CMAKE_BUILD_TYPE=RelWithDebInfo $tests -D COMPLEX_POWER_PROFILING=ON \
  -D COMPLEX_POWER_WINDOWS_BUILD="$PWD/build-windows-profiling"
check build-profiling --parallel "$jobs" -L profiling

# The code is formatted with clang-format and clean under clang-tidy
# (.clang-format, .clang-tidy), any warning being a failure.
sources=$(find src include tests fuzz bench -name '*.cpp' -o -name '*.hpp' | sort)
# shellcheck disable=SC2086 # one word a file
clang-format --dry-run --Werror $sources
# tidy BUILD_DIR [CLANG-TIDY OPTIONS...]: every source file of its compile
# database; what it says is shown only on a failure, without its counts of
# system headers' warnings.
tidy() {
  dir=$1
  shift
  log=$dir/clang-tidy.log
  if ! python3 -c 'import json, sys
print("\n".join(sorted({entry["file"] for entry in json.load(open(sys.argv[1]))})))' \
    "$dir/compile_commands.json" |
    xargs -d '\n' -P "$jobs" -n 4 clang-tidy -p "$dir" --quiet --warnings-as-errors='*' "$@" >"$log" 2>&1; then
    grep -v 'warnings generated\.$' "$log" >&2
    exit 1
  fi
}
tidy build-tests
tidy build-fuzz
# The Windows build as clang's mingw target sees it, with the C++ library
# headers of the cross compiler (clang brings its own compiler headers).
mingw_cxx_headers=$(i686-w64-mingw32-g++ -x c++ -E -v - </dev/null 2>&1 |
  sed -n '/<\.\.\.> search starts here:/,/End of search list/s|^ \(/.*/c++.*\)|--extra-arg=-isystem\1|p')
# shellcheck disable=SC2086 # one option a folder
tidy build-windows --extra-arg-before=--target=i686-w64-mingw32 --extra-arg=-nostdinc++ $mingw_cxx_headers
echo "All tests passed; the code is formatted and clean under clang-tidy."
