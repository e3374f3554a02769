#!/bin/sh
# Lists the cases that the last ctest run of a build skipped, each with its
# ctest test and its reason, from the run's log: GoogleTest's ("FILE:LINE:
# Skipped", the reason, "[  SKIPPED ] NAME (N ms)"), unittest's at verbosity
# 2 ("NAME ... skipped 'REASON'"), and a whole test's ("Skipped: REASON",
# where it ends with its SKIP_RETURN_CODE).
#   sh scripts/skipped.sh BUILD_DIR
set -eu
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { test = $3 }
  /: Skipped$/ { getline reason; next }
  /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
    name = $0
    sub(/^\[  SKIPPED \] /, "", name)
    sub(/ \([0-9]+ ms\)$/, "", name)
    print "  " test " " name ": " reason
    reason = ""
  }
  / \.\.\. skipped / { sub(/^ +/, ""); print "  " test " " $0 }
  /^Skipped: / { print "  " test ": " substr($0, 10) }
' "$log" | sort -u >"$log.skipped"
if [ -s "$log.skipped" ]; then
  echo "Skipped in $1, each with its reason:"
  cat "$log.skipped"
fi
rm -f "$log.skipped"
