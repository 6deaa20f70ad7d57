#!/usr/bin/env bash
# Times `tollan --run` over many generated tickers of 560 days (250, 500 and 1000, to show that
# the time grows linearly with the tickers) and `dorvane --import` of 1000 CSV files of 560 rows.
# Each figure is the best wall time of three runs; the 1000 tickers are also run on one core,
# where the CPU time a ticker is the figure that says how much work a ticker is.
set -euo pipefail
bin=$(realpath "${1:-build/bin}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best_of_three() {
  local best=
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# The least CPU time (user and system, in ms) of three runs of the command.
cpu_best_of_three() {
  local best=
  for _ in 1 2 3; do
    local ms
    /usr/bin/time -f '%U %S' -o "$work/cpu.txt" "$@" > /dev/null
    ms=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cpu.txt")
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

for tickers in 250 500 1000; do
  mkdir "$work/run$tickers"
  "$bin/make_sample_data" --stocks "$tickers" --days 560 "$work/run$tickers" > /dev/null
  ms=$(cd "$work/run$tickers" && best_of_three "$bin/tollan" --run)
  printf 'tollan --run, %4d tickers of 560 days: %5d ms wall (%.3f ms per ticker; goal: at most %.3f, 1000 tickers in 100 ms)\n' \
    "$tickers" "$ms" "$(echo "$ms / $tickers" | bc -l)" 0.1
done
ms=$(cd "$work/run1000" && cpu_best_of_three taskset -c 0 "$bin/tollan" --run)
printf 'tollan --run, 1000 tickers on one core: %5d ms CPU (%.3f ms per ticker; goal: at most 0.250)\n' \
  "$ms" "$(echo "$ms / 1000" | bc -l)"

mkdir "$work/csv"
"$bin/make_sample_data" --stocks 1000 --days 560 --csv "$work/csv" > /dev/null
ms=$(cd "$work/csv" && best_of_three "$bin/dorvane" --import --index INDEX.csv --arms ARMS.csv \
  --days 560 S*.csv)
printf 'dorvane --import, 1000 CSV files of 560 rows: %5d ms wall (goal: at most 1000)\n' "$ms"
# The imported files are the generator's own stock and market files, byte for byte.
for file in "$work/run1000"/*.ARM; do
  cmp -s "$file" "$work/csv/$(basename "$file")" || { echo "import differs: $(basename "$file")"; exit 1; }
done
