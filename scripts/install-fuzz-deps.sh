#!/bin/sh
# Installs the Debian packages the fuzz targets need when they are missing.
# clang-14 and libclang-rt-14-dev: the compiler and its libFuzzer and
# sanitizer runtimes. libmseed-dev: the reader that checks the packed records.
set -e
missing=""
for pkg in clang-14 libclang-rt-14-dev libmseed-dev cmake; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing="$missing $pkg"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
