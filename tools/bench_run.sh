#!/usr/bin/env bash
# Times the real Tollan binary on a full 560-day run through a pipe and
# reports time per run and peak memory, for a small and a 100 MB stock file.
set -euo pipefail
bin=${1:-build/bin/tollan}
bin=$(realpath "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
keys=$'2\n%s\n  q\nN4\n'
for ticker in SMALL BIG; do
  printf "$keys" "$ticker" > keys.txt
  runs=20
  start=$(date +%s%N)
  for _ in $(seq $runs); do "$bin" < keys.txt > /dev/null; done
  end=$(date +%s%N)
  /usr/bin/time -f '%M' -o rss.txt "$bin" < keys.txt > /dev/null
  size=$(stat -c %s "$ticker.ARM")
  printf '%-5s stock file %10d bytes: %6.2f ms per run (wall, %d runs), peak memory %s kB\n' \
    "$ticker" "$size" "$(echo "($end - $start) / $runs / 1000000" | bc -l)" "$runs" "$(cat rss.txt)"
done
