#!/bin/sh
# Runs the test command on another Debian release: in a minimal chroot of
# that release, made with debootstrap on first use and kept for later runs,
# on a clean export of this checkout's HEAD. As root. Exits non-zero when
# the run there fails.
#   sh scripts/test-in-chroot.sh SUITE [CHROOT]
# SUITE is a Debian release's code name (trixie, bookworm); CHROOT defaults
# to /var/tmp/complex-power-SUITE, outside the checkout.
set -eu
cd "$(dirname "$0")/.."
suite=$1
root=${2:-/var/tmp/complex-power-$suite}
[ "$(id -u)" -eq 0 ] || { echo "$0: chroot and mount need root" >&2; exit 1; }

sh scripts/install-packages.sh debootstrap git
if [ ! -x "$root/usr/bin/apt-get" ]; then
  # The mirror that this machine's own apt sources name for its release.
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mirror_of_release() {
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 2>/dev/null |
      awk -v release="$codename" '$1 == release { print $2; exit }'
  }
  mirror=$(mirror_of_release)
  [ -n "$mirror" ] || { apt-get update -qq && mirror=$(mirror_of_release); }
  [ -n "$mirror" ] || { echo "$0: no Debian mirror in the apt sources" >&2; exit 1; }
  rm -rf "$root.partial"
  echo "Making a $suite chroot in $root from $mirror" >&2
  debootstrap --variant=minbase "$suite" "$root.partial" "$mirror" >"$root.log" 2>&1 ||
    { cat "$root.log" >&2; exit 1; }
  mv "$root.partial" "$root"
fi

# Mounted for the run only, and unmounted on every way out. The root is a
# mount point of its own, private, so that the tests' mount namespaces
# (unshare -m) work in it. /dev comes with what is mounted below it
# (/dev/pts for the terminal tests, /dev/shm), as a slave, so that nothing
# unmounted here leaves the machine's own /dev.
unmount() {
  if mountpoint -q "$root"; then umount -R "$root" || umount -R -l "$root"; fi
}
trap unmount EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Under a folder named src, as many keep their checkouts: nothing in the
# test command may depend on the folders above the checkout.
work=/root/src/complex-power
rm -rf "${root:?}$work"
mkdir -p "$root$work"
git archive HEAD | tar -x -C "$root$work"
env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  chroot "$root" /bin/sh -c "cd $work && sh scripts/test.sh"
