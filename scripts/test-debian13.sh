#!/bin/sh
# The test command on Debian 13 (trixie), in a chroot of its own; see
# test-in-chroot.sh. CI runs it after the test command.
set -eu
exec sh "$(dirname "$0")/test-in-chroot.sh" trixie "$@"
