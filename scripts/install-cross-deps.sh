#!/bin/sh
# Installs the Debian packages of the cross builds (make test-cross) when they
# are missing; with --list, prints their names instead.
# g++-aarch64-linux-gnu, g++-s390x-linux-gnu: the cross compilers, with the
# C and C++ libraries of each target under /usr/<triplet>.
# qemu-user: runs the cross-built converter (qemu-aarch64, qemu-s390x).
packages="g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user cmake"
if [ "${1:-}" = --list ]; then echo $packages; exit 0; fi
exec "$(dirname "$0")/apt-ensure.sh" $packages
