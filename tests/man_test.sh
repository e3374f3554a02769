#!/bin/sh
# The manual pages render without a warning, the English one in C.UTF-8 and
# the Russian one in ru_RU.UTF-8 (made here, as it may not be installed),
# and the two stay in step: the same sections, paragraphs and build
# variables, in the same order.
#   man_test.sh SOURCE_DIR BUILD_DIR SCRATCH
set -eu
source=$1 build=$2 scratch=$3

fail() { echo "$*" >&2; exit 1; }
# render LOCALE PAGE: what man says of the page besides the page itself.
render() {
  warnings=$(env LOCPATH="$scratch" LC_ALL="$1" MANWIDTH=80 man --warnings -l "$2" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $2 in $1: $warnings"
}

rm -rf "$scratch"
mkdir -p "$scratch"
localedef -i ru_RU -f UTF-8 "$scratch/ru_RU.UTF-8"
render C.UTF-8 "$build/complex-power.1"
render ru_RU.UTF-8 "$build/complex-power.ru.1"

# The skeleton of a page: its structural macros and its @VARIABLES@.
skeleton() {
  grep -o -e '^\.\(SH\|SS\|TP\|PP\|EX\|EE\)' -e '@[A-Z_]*@' "$1"
}
skeleton "$source/doc/complex-power.1.in" >"$scratch/english"
skeleton "$source/doc/complex-power.ru.1.in" >"$scratch/russian"
diff "$scratch/english" "$scratch/russian" >&2 ||
  fail "the Russian manual page is not in step with the English one"
