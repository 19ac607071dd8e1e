#!/bin/sh
# Installs the named Debian packages that are not installed yet: directly as
# root, otherwise through sudo. Without root and without sudo nothing is
# installed: the missing packages are listed on standard error and the status
# is 1, so that make stops before it builds anything.
set -e
missing=""
for pkg in "$@"; do
  case $(dpkg-query -W -f '${Status}' "$pkg" 2>/dev/null) in
    *" installed") ;;
    *) missing="$missing $pkg" ;;
  esac
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO=sudo
else
  echo "apt-ensure: these Debian packages are missing:$missing" >&2
  echo "apt-ensure: you are not root and sudo is not installed; as root, run" >&2
  echo "  apt-get install$missing" >&2
  echo "and try again." >&2
  exit 1
fi
echo "installing:$missing"
# Another apt-get or dpkg run (an unattended upgrade, say) holds the lock for
# a while; wait for it rather than fail.
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing
