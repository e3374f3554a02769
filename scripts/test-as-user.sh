#!/bin/sh
# The unit and end-to-end tests once more as an ordinary user, who has no
# root, no mount namespace of its own and no write access to the checkout:
# the cases that need them skip with their reason, and none fails. Run as
# root (CI runs it after the test command): it makes the user
# complex-power-tester once, and builds a copy of the checkout in that
# user's home, which the user owns.
#   sh scripts/test-as-user.sh
set -eu
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "$0: run it as root, who makes the user" >&2; exit 1; }
# useradd (passwd) and runuser (util-linux); a minimal Debian has both.
sh scripts/install-packages.sh passwd util-linux
user=complex-power-tester
id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
copy=$home/src
rm -rf "$copy"
runuser -u "$user" -- mkdir -p "$copy" </dev/null
# The tree as it is, without its build folders and its .git.
tar -cf - --exclude='./build*' --exclude=./.git . | runuser -u "$user" -- tar -xf - -C "$copy"
jobs=$(nproc 2>/dev/null || echo 2)
# The system's PATH: root's may name folders that the user cannot read.
# shellcheck disable=SC2016 # the user's shell expands them
runuser -u "$user" -- env HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin sh -c '
  set -e
  cd "$1"
  cmake -S . -B build -D CMAKE_BUILD_TYPE=RelWithDebInfo -D COMPLEX_POWER_TESTS=ON >/dev/null
  cmake --build build --parallel "$2" >/dev/null
  ctest --test-dir build --output-on-failure --no-tests=error --parallel "$2" -L "^(unit|e2e)$"' \
  sh "$copy" "$jobs" </dev/null
sh scripts/skipped.sh "$copy/build"
