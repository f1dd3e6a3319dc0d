#!/usr/bin/env bash
# tools/setup against a dpkg and an apt-get of the test's own: a package
# that another run is configuring is waited for and not installed again, a
# missing one is installed with apt-get waiting for dpkg's lock, and the
# build's CMake cache is dropped only for a library.
#
# usage: setup_test.sh SETUP SCRATCH
set -euo pipefail
setup=$1 scratch=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/dpkg" "$scratch/build"
states=$scratch/states apt_log=$scratch/apt.log
# dpkg-query tells the state the test wrote for a package, else installed.
cat >"$scratch/bin/dpkg-query" <<STUB
#!/bin/sh
for last; do :; done
state=\$(grep "^\$last " "$states" | tail -n 1 | cut -d' ' -f2-)
printf 'install ok %s' "\${state:-installed}"
STUB
cat >"$scratch/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$apt_log"
STUB
chmod +x "$scratch/bin/dpkg-query" "$scratch/bin/apt-get"
export PATH="$scratch/bin:$PATH" DPKG_ADMINDIR="$scratch/dpkg"
touch "$scratch/dpkg/lock" "$scratch/dpkg/lock-frontend"

run_setup() {
  : >"$apt_log"
  : >"$scratch/build/CMakeCache.txt"
  touch -d '2000-01-01' "$scratch/build/CMakeCache.txt"
  "$setup" play "$scratch/build" >"$scratch/out" 2>&1 || { cat "$scratch/out"; fail "tools/setup failed"; }
}

# man-db's triggers in another run: fonts-pc half-configured while that run
# holds dpkg's lock, finished after a moment.
echo "fonts-pc half-configured" >"$states"
python3 - "$scratch/dpkg/lock" "$states" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[1] + ".taken", "w").close()
time.sleep(3)
with open(sys.argv[2], "a") as f:
    f.write("fonts-pc installed\n")
PY
holder=$!
while [ ! -e "$scratch/dpkg/lock.taken" ]; do sleep 0.1; done
started=$SECONDS
run_setup
wait "$holder"
grep -q "Waiting" "$scratch/out" || fail "it did not say it waits: $(cat "$scratch/out")"
[ $((SECONDS - started)) -ge 2 ] || fail "it did not wait for the other run"
[ ! -s "$apt_log" ] || fail "it ran apt-get for a package being configured: $(cat "$apt_log")"
[ -f "$scratch/build/CMakeCache.txt" ] || fail "it dropped the cache though nothing was installed"
echo "a package being configured: waited for, not installed"

# A missing tool: installed, apt-get waiting for the lock; the cache stays,
# made newer than the build files so that the next build configures again.
echo "librsvg2-bin not-installed" >"$states"
run_setup
grep -q "install .*librsvg2-bin" "$apt_log" || fail "apt-get did not install librsvg2-bin: $(cat "$apt_log")"
grep -q "DPkg::Lock::Timeout=" "$apt_log" || fail "apt-get does not wait for the lock: $(cat "$apt_log")"
[ -f "$scratch/build/CMakeCache.txt" ] || fail "it dropped the cache for a tool"
[ "$scratch/build/CMakeCache.txt" -nt "$scratch/states" ] || fail "the cache was not made newer"
echo "a missing tool: installed, the cache kept"

# A missing library: the cache is dropped.
echo "libsdl2-dev not-installed" >"$states"
run_setup
grep -q "install .*libsdl2-dev" "$apt_log" || fail "apt-get did not install libsdl2-dev"
[ ! -f "$scratch/build/CMakeCache.txt" ] || fail "the cache stayed after a library was installed"
echo "a missing library: installed, the cache dropped"

# Left half-configured with nobody at it: said, nothing installed.
echo "fonts-pc half-configured" >"$states"
: >"$apt_log"
status=0
"$setup" play "$scratch/build" >"$scratch/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a package left half-configured ended with $status"
grep -q "dpkg --configure -a" "$scratch/out" || fail "it did not say how to finish: $(cat "$scratch/out")"
[ ! -s "$apt_log" ] || fail "it ran apt-get for a half-configured package"
echo "a package left half-configured: said so"
