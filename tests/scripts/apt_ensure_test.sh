#!/bin/sh
# scripts/apt-ensure.sh and make test on machines where the user is or is
# not root, with or without sudo, run against stand-ins for id, dpkg-query,
# apt-get and sudo on a PATH of their own, so that nothing is installed:
#   apt_ensure_test.sh SOURCE_DIR
# Exit status 0 when every case behaves, 1 otherwise.
set -u
src=$1
ensure="$src/scripts/apt-ensure.sh"
make_program=$(command -v make) || {
  echo "make not found" >&2
  exit 1
}
env_program=$(command -v env)

work=$(mktemp -d "${TMPDIR:-/tmp}/v0seed-apt-ensure.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

# The stand-ins. FAKE_UID is what id -u prints; FAKE_INSTALLED the packages
# dpkg-query knows as installed; every apt-get and sudo call is logged.
bin="$work/bin"
mkdir "$bin"
cat >"$bin/id" <<'EOF'
#!/bin/sh
[ "$1" = -u ] && echo "$FAKE_UID"
EOF
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
pkg=$(for a; do :; done; echo "$a")
for p in $FAKE_INSTALLED; do
  [ "$p" = "$pkg" ] && { printf 'install ok installed'; exit 0; }
done
echo "dpkg-query: no packages found matching $pkg" >&2
exit 1
EOF
cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
exit "${FAKE_APT_STATUS:-0}"
EOF
cat >"$bin/sudo" <<'EOF'
#!/bin/sh
echo "sudo $*" >>"$FAKE_LOG"
exec "$@"
EOF
ln -s "$env_program" "$bin/env"
chmod 755 "$bin"/*
# The same without sudo.
nosudo="$work/nosudo"
mkdir "$nosudo"
for t in id dpkg-query apt-get env; do ln -s "$bin/$t" "$nosudo/$t"; done

fail() {
  echo "FAIL $case: $*" >&2
  failures=$((failures + 1))
}

# run PATH UID INSTALLED PACKAGE... : apt-ensure.sh with the stand-ins;
# leaves the status in $status and the streams and the call log in $work.
run() {
  path=$1 uid=$2 installed=$3
  shift 3
  : >"$work/log"
  PATH=$path FAKE_UID=$uid FAKE_INSTALLED=$installed FAKE_LOG="$work/log" \
    /bin/sh "$ensure" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

expect_log() {
  printf '%s' "$1" | cmp -s - "$work/log" || fail "calls were:
$(cat "$work/log")
expected:
$1"
}

update='apt-get -o DPkg::Lock::Timeout=600 update -qq'
install='apt-get -o DPkg::Lock::Timeout=600 install -y -qq'

case="not root, no sudo: lists the missing packages, installs nothing, fails"
run "$nosudo" 1000 "pkg-a" pkg-a pkg-b pkg-c
[ "$status" -ne 0 ] || fail "status 0"
grep -qx "apt-ensure: these Debian packages are missing: pkg-b pkg-c" "$work/err" ||
  fail "no list of the missing packages: $(cat "$work/err")"
grep -qx "  apt-get install pkg-b pkg-c" "$work/err" ||
  fail "no command to install them: $(cat "$work/err")"
expect_log ""

case="not root, sudo present: installs the missing packages through sudo"
run "$bin" 1000 "pkg-a" pkg-a pkg-b pkg-c
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err")"
expect_log "sudo $update
$update
sudo env DEBIAN_FRONTEND=noninteractive $install pkg-b pkg-c
$install pkg-b pkg-c
"

case="root: installs the missing packages without sudo"
run "$bin" 0 "" pkg-b
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err")"
expect_log "$update
$install pkg-b
"

case="nothing missing: no apt-get, no sudo, status 0, also without root"
run "$nosudo" 1000 "pkg-a pkg-b" pkg-a pkg-b
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err")"
expect_log ""

case="a failing apt-get fails the script"
FAKE_APT_STATUS=100
export FAKE_APT_STATUS
run "$bin" 0 "" pkg-b
unset FAKE_APT_STATUS
[ "$status" -ne 0 ] || fail "status 0"

# make test as a user without root or sudo: it stops at the package check,
# before anything is configured or built.
case="make test without root or sudo stops before building"
: >"$work/log"
PATH=$nosudo FAKE_UID=1000 FAKE_INSTALLED="" FAKE_LOG="$work/log" \
  "$make_program" -C "$src" test BUILD="$work/build" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -ne 0 ] || fail "status 0"
grep -q "apt-ensure: these Debian packages are missing: .*libgtest-dev" "$work/err" ||
  fail "no list of the missing packages: $(cat "$work/err")"
grep -q "cmake" "$work/out" && fail "a build was started: $(cat "$work/out")"
[ ! -e "$work/build" ] || fail "the build folder was created"
expect_log ""

# The same as a real unprivileged user (nobody), with the system's id and
# dpkg-query, where the tests run as root, setpriv is there and nobody can
# reach the temporary folder.
setpriv_program=$(command -v setpriv) || setpriv_program=""
as_nobody() {
  "$setpriv_program" --reuid=65534 --regid=65534 --clear-groups "$@"
}
cp "$ensure" "$work/apt-ensure.sh"
chmod 755 "$work/apt-ensure.sh"
if [ "$(id -u)" -eq 0 ] && [ -n "$setpriv_program" ] &&
  as_nobody /bin/sh -c "test -r '$work/apt-ensure.sh'" 2>/dev/null; then
  case="an unprivileged user (setpriv), the system's id and dpkg-query"
  real="$work/real"
  mkdir "$real"
  ln -s "$(command -v id)" "$real/id"
  ln -s "$(command -v dpkg-query)" "$real/dpkg-query"
  ln -s "$bin/apt-get" "$real/apt-get"
  : >"$work/log"
  chmod 666 "$work/log"
  PATH=$real FAKE_LOG="$work/log" as_nobody /bin/sh "$work/apt-ensure.sh" dpkg v0seed-no-such-package >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -ne 0 ] || fail "status 0"
  grep -qx "apt-ensure: these Debian packages are missing: v0seed-no-such-package" "$work/err" ||
    fail "no list of the missing packages: $(cat "$work/err")"
  expect_log ""
else
  echo "not root, no setpriv or $work out of nobody's reach: the run as an unprivileged" \
    "user is left out"
fi

[ "$failures" -eq 0 ] || exit 1
echo "apt-ensure: every case behaves"
