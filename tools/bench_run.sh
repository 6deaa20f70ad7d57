#!/usr/bin/env bash
# Times the real Tollan binary on a full 560-day run through a pipe, for a small
# and a 100 MB stock file, against the baseline (tools/baseline_run.c: a program
# that only reads the keys and the two files and writes a result file of the
# same size) and /bin/true started the same way: medians of interleaved runs
# (tools/time_run.cpp), wall and CPU, and the run's peak memory.
#
#   tools/bench_run.sh [TOLLAN] [ROUNDS]
set -euo pipefail
bin=$(realpath "${1:-build/bin/tollan}")
rounds=${2:-41}
timer=$(dirname "$bin")/time_run
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/baseline_run" "$source_dir/tools/baseline_run.c"
cd "$work"
# 600 matching days: the run reads 560 and stops.
awk 'BEGIN { srand(7); p = 30; for (i = 0; i < 600; i++) {
  d = 900101 + i; m = 450 + 40 * sin(i / 30) + rand() * 5; a = 0.6 + rand()
  printf "%d,%.2f,%.2f\r\n", d, m, a > "SPIN.ARM"
  o = p; c = p + (int(rand() * 9) - 4) / 8; if (c < 5) c = 5
  h = (o > c ? o : c) + 0.25; l = (o < c ? o : c) - 0.125
  printf "%6d   %7.3f   %7.3f   %7.3f   %7.3f   %7d\r\n", d, o, h, l, c, 300 + int(rand() * 5000) > "BIG.ARM"
  p = c } }'
cp BIG.ARM SMALL.ARM
# Grow BIG.ARM to about 100 MB; only its first 560 records are ever read.
line=$(tail -n 1 BIG.ARM)
{ yes "$line" || true; } | head -c 100000000 >> BIG.ARM
# Choice 2, the ticker, the two notices, Q at the chart, N for no listing, 4 to quit.
keys=$'2\n%s\n  q\nN4\n'
for ticker in SMALL BIG; do
  printf "$keys" "$ticker" > "$ticker.keys"
  /usr/bin/time -f '%M' -o rss.txt "$bin" < "$ticker.keys" > /dev/null
  [ "$(wc -l < "$ticker.DAT")" -eq 542 ] || { echo "the $ticker run did not rate 542 days"; exit 1; }
  printf '%s stock file of %d bytes, peak memory %s kB (goal: flat in the file'"'"'s size):\n' \
    "$ticker" "$(stat -c %s "$ticker.ARM")" "$(cat rss.txt)"
  "$timer" --goal 1.4 "$rounds" "$ticker.keys" "$work/baseline_run" /bin/true "$bin"
done
