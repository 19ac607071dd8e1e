#!/bin/sh
# Installs the Debian packages the tests need when they are missing; with
# --list, prints their names instead.
# libmseed-dev: the independent miniSEED reader the tests check our records with.
# mseed2sac: a user's tool that must read our output.
# pkg-config: the install test builds a program through v0seed.pc.
# groff-base, man-db: the man page test renders docs/v0seed.1.
# valgrind: memcheck over the end-to-end runs (make test-valgrind).
# git: the clone test builds a fresh clone of the checkout.
# python3: its XML reader checks the documents of v0stationxml and v0quakeml.
# libxml2-utils: xmllint validates them against the StationXML and QuakeML schemas.
# zlib1g-dev, libminizip-dev: zip and gzip inputs (built without them, the
#   programs cannot read such inputs; the tests test the real thing).
packages="libmseed-dev mseed2sac cmake g++ googletest libgtest-dev pkg-config groff-base man-db
  zlib1g-dev libminizip-dev
  valgrind git python3 libxml2-utils"
if [ "${1:-}" = --list ]; then echo $packages; exit 0; fi
exec "$(dirname "$0")/apt-ensure.sh" $packages
