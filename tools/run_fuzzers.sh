#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (see `make fuzz`) for a bounded time,
# starting from its seed corpus in tests/fuzz/corpus; fails when a target finds
# a crash, a hang, a sanitizer report or a broken check (INF or NAN in a file
# or on the screen). What a target learns stays in BUILD/fuzz-corpus; findings
# and logs go to BUILD/fuzz-findings.
#
#   tools/run_fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS_PER_TARGET" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
source=$(cd "$(dirname "$0")/.." && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"
status=0
# The run and import targets write their files into a directory of TMPDIR and
# sync them; in memory, many more inputs fit into the time.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
for target in number_reader number_forms field_reader run price_csv import; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  cp -n "$source/tests/fuzz/corpus/$target/"* "$corpus/"
  log="$findings/$target.log"
  # Paths are absolute: the run targets change the current directory while they work.
  if "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -artifact_prefix="$findings/$target-" "$corpus" >"$log" 2>&1; then
    echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || echo done)"
  else
    echo "fuzz_$target: FAILED (log: $log)"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
