#!/bin/sh
# Installs the Debian packages the fuzz targets need when they are missing;
# with --list, prints their names instead.
# clang-14 and libclang-rt-14-dev: the compiler and its libFuzzer and
# sanitizer runtimes. libmseed-dev: the reader that checks the packed records.
# zlib1g-dev, libminizip-dev: the zip and gzip inputs the walk reads.
packages="clang-14 libclang-rt-14-dev libmseed-dev zlib1g-dev libminizip-dev cmake"
if [ "${1:-}" = --list ]; then echo $packages; exit 0; fi
exec "$(dirname "$0")/apt-ensure.sh" $packages
