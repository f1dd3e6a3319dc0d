#!/usr/bin/env bash
# The source archive of a release, unpacked on its own with no .git beside
# it: tools/setup runs, the Makefile configures it (every CMakeLists.txt,
# the tests' included, the version from CMakeLists.txt) and builds the game
# and its modules, which tell the version. With VT_ARCHIVE_TEST=full (as CI
# runs it) it builds everything and passes the unit tests too. The archive
# is made as make dist makes it, of the checkout as it stands (uncommitted
# changes to tracked files included, untracked files left out, as a commit
# would).
#
# usage: source_archive_test.sh SOURCE_DIR SCRATCH
set -euo pipefail
source_dir=$1 scratch=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v git >/dev/null || { echo "SKIP: git is missing"; exit 77; }
git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null ||
  { echo "SKIP: $source_dir is not a git checkout (an unpacked archive, say)"; exit 77; }

rm -rf "$scratch"
mkdir -p "$scratch"
tree=$(git -C "$source_dir" stash create)
tree=${tree:-HEAD}
git -C "$source_dir" archive --format=tar --prefix=source/ "$tree" | tar -x -C "$scratch"
[ ! -e "$scratch/source/.git" ] || fail "the archive holds .git"
cd "$scratch/source"

tools/setup play >"$scratch/setup.log" 2>&1 || { cat "$scratch/setup.log"; fail "tools/setup play failed"; }
# As many compilers as CTest counts this test for (PROCESSORS).
jobs=4
flags="-DVT_TESTS_REQUIRED=ON"
if [ "${VT_ARCHIVE_TEST:-}" = full ]; then
  make --no-print-directory BUILD="$scratch/build" JOBS="$jobs" CMAKE_FLAGS="$flags" test-unit \
    >"$scratch/build.log" 2>&1 || { tail -n 60 "$scratch/build.log"; fail "make test-unit failed"; }
  grep -E "tests passed|tests failed" "$scratch/build.log" | tail -n 1
  done="builds and passes its unit tests"
else
  { make --no-print-directory BUILD="$scratch/build" CMAKE_FLAGS="$flags" "$scratch/build/CMakeCache.txt" &&
    cmake --build "$scratch/build" -j "$jobs" --target vexilar-tirven; } >"$scratch/build.log" 2>&1 ||
    { tail -n 60 "$scratch/build.log"; fail "the game did not configure or build"; }
  done="configures and builds the game"
fi

version=$(sed -n 's/^project(vexilar_tirven VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
"$scratch/build/vexilar-tirven" --version | grep -qF "$version" ||
  fail "--version does not tell $version: $("$scratch/build/vexilar-tirven" --version)"
echo "the unpacked source archive $done (version $version)"
