#!/usr/bin/env bash
# The peak memory of `dorvane --import` over many stock files, for one or
# more dorvane binaries side by side on the same files, and whether they
# write the same bytes. Each stock file is about 28 kB: 500 days as a data
# site gives them.
#
#   tools/import_memory.sh FILES DORVANE [DORVANE...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 FILES DORVANE [DORVANE...]" >&2
  exit 2
fi
files=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/csv"
python3 - "$work/csv" "$files" <<'EOF'
import datetime, os, sys
folder, count = sys.argv[1], int(sys.argv[2])
days, day = [], datetime.date(2020, 1, 1)
while len(days) < 500:
    if day.weekday() < 5:
        days.append(day.isoformat())
    day += datetime.timedelta(days=1)
def write(name, header, row):
    with open(os.path.join(folder, name), "w") as out:
        out.write(header + "\n")
        for i, date in enumerate(reversed(days)):
            out.write(row(i, date) + "\n")
write("index.csv", "Date,Close", lambda i, d: "%s,%.2f" % (d, 3000 + i % 97))
write("arms.csv", "Date,Close", lambda i, d: "%s,%.3f" % (d, 0.5 + i % 13 / 10))
for s in range(count):
    def row(i, d, s=s):
        base = 20 + (s * 7 + i * 3) % 400 / 10
        return "%s,%.6f,%.6f,%.6f,%.6f,%.6f,%d" % (
            d, base, base + 1.25, base - 1.125, base + 0.5, base + 0.5, 100000 + i * 37 + s)
    write("S%05d.csv" % s, "Date,Open,High,Low,Close,Adj Close,Volume", row)
EOF
echo "$files stock files of $(du -sh "$work/csv" | cut -f1) in all"
first=""
for dorvane in "$@"; do
  out="$work/out-$(basename "$(dirname "$(dirname "$dorvane")")")-$RANDOM"
  mkdir "$out"
  (cd "$out" && /usr/bin/time -f "%M %e" -o "$out.time" "$dorvane" --import \
    --index "$work/csv/index.csv" --arms "$work/csv/arms.csv" "$work/csv"/S*.csv >/dev/null)
  read -r kb seconds <"$out.time"
  printf '%-50s peak %6d MiB  %6.2f s\n' "$dorvane" $((kb / 1024)) "$seconds"
  if [ -z "$first" ]; then
    first=$out
  elif diff -r -q "$first" "$out" >/dev/null; then
    echo "  the same files, byte for byte, as $1's"
  else
    echo "  files DIFFER from $1's"
  fi
done
