#!/usr/bin/env bash
# Checks what a new user's first command does: in a fresh clone of this repository,
# `make run` with its keys piped asks apt-get only for the programs' build packages,
# configures without the tests, builds the two programs and nothing else, and starts
# Tollan on the sample data.
#
#   tools/check_fresh_run.sh
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

git clone --quiet --no-hardlinks "$source" "$work/clone"

# Every package looks missing, and apt-get only notes what it was asked for: the real
# packages are installed already, and the list is what a fresh machine would be given.
mkdir "$work/fake"
printf '#!/bin/sh\nexit 1\n' > "$work/fake/dpkg-query"
printf '#!/bin/sh\necho "$*" >> "%s"\n' "$work/apt-get.log" > "$work/fake/apt-get"
chmod +x "$work/fake/dpkg-query" "$work/fake/apt-get"

printf '4' | PATH="$work/fake:$PATH" make -C "$work/clone" --no-print-directory run SUDO= \
  > "$work/run.log" 2>&1 || { cat "$work/run.log"; fail "make run failed"; }
grep -q 'What number will it be?---->4' "$work/run.log" || fail "make run did not show the menu"

requested=$(grep '^install ' "$work/apt-get.log" | tr ' ' '\n' | grep -v '^-' | grep -vx install \
  | sort | tr '\n' ' ')
programs=$(make -C "$source" --no-print-directory -s print-program-packages | tr ' ' '\n' \
  | grep . | sort | tr '\n' ' ')
[ "$requested" = "$programs" ] || fail "make run installs '$requested', not '$programs'"
# The list itself holds nothing that only the package, the tests or the package check need.
for other in $(make -C "$source" --no-print-directory -s print-other-packages); do
  case " $programs " in *" $other "*) fail "make run installs $other, which it does not need" ;; esac
done

built=$(cd "$work/clone/build/bin" && ls | tr '\n' ' ')
[ "$built" = "dorvane tollan " ] || fail "make run built $built"
grep -qx 'BUILD_TESTING:BOOL=OFF' "$work/clone/build/CMakeCache.txt" \
  || fail "make run configured the tests"
# A package looked for leaves its variables in the cache.
if grep -v '^//' "$work/clone/build/CMakeCache.txt" | grep -E 'GTest|GTEST|benchmark'; then
  fail "make run looked for GoogleTest or Google Benchmark"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "A fresh clone's make run builds only tollan and dorvane"
