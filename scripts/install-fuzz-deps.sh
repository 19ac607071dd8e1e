#!/bin/sh
# Installs the Debian packages the fuzz targets need when they are missing.
# clang-14 and libclang-rt-14-dev: the compiler and its libFuzzer and
# sanitizer runtimes. libmseed-dev: the reader that checks the packed records.
exec "$(dirname "$0")/apt-ensure.sh" clang-14 libclang-rt-14-dev libmseed-dev cmake
