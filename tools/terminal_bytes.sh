#!/usr/bin/env bash
# Counts the bytes Tollan sends to a terminal in a full interactive run in tmux
# at 80 x 25 (menu 2, the run of the sample stock CC, its summary, the braille
# chart of 100 days with the oscillator, back to the menu, quit), and keeps the
# screen at each prompt, colours included, so that two builds can be compared
# cell for cell.
#
#   tools/terminal_bytes.sh [TOLLAN] [SCREENS_DIR]
#
# Prints the bytes of the whole run and of the chart alone; with SCREENS_DIR,
# writes there one file per prompt (NN.screen, as tmux's capture-pane -e gives
# it, and NN.cursor, the cursor's row and column from 0), and with BYTES_FILE
# set, keeps there every byte the terminal got. tools/compare_screens.py tells
# whether two such directories show the same screens.
set -euo pipefail
bin=$(realpath "${1:-build/bin/tollan}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
screens=${2:-}
[ -n "$screens" ] && mkdir -p "$screens" && screens=$(realpath "$screens")
work=$(mktemp -d)
socket="tollan-bytes-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$source_dir"/data/sample/*.ARM "$work/"

t() { tmux -L "$socket" "$@"; }
capture() { t capture-pane -p -e -t main; }
# Waits until the screen shows $1 and, when given, no longer shows $2.
shows() {
  local screen
  screen=$(t capture-pane -p -t main)
  grep -qF -- "$1" <<< "$screen" && { [ -z "${2:-}" ] || ! grep -qF -- "$2" <<< "$screen"; }
}
wait_for() {
  local deadline=$((SECONDS + 30))
  until shows "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "no \"$1\" on the screen:" >&2; capture >&2; exit 1; }
    sleep 0.02
  done
}

# The pane starts with a shell line that waits, so that the pipe is attached
# before Tollan writes its first byte.
t new-session -d -s main -x 80 -y 25 -c "$work" -e TERM=tmux-256color -e LANG=C.UTF-8 \
  -e LC_ALL=C.UTF-8 -e DISPLAY= -e WAYLAND_DISPLAY= "read go; exec '$bin'" \; \
  set-option -g remain-on-exit on \; set-option -g status off
t resize-window -t main -x 80 -y 25
t pipe-pane -t main -o "cat > '$work/bytes'"
t send-keys -t main Enter

step=0
chartStart=0
chartEnd=0
# Each prompt and the keys that answer it.
prompts=("What number will it be?---->" "stock ticker symbol." "HIT A KEY TO START THE PROGRAM."
  "PRESS ANY KEY TO CONTINUE." "ENTER THE NUMBER OF RECORDS TO BE PLOTTED"
  "ENTER THE LAST RECORD NUMBER TO BE PLOTTED" "DO YOU WISH TO HAVE THE STOCHASTIC OSCILLATOR PLOTTED"
  "HIT ENTER TO CONTINUE" "ENTER THE NUMBER OF RECORDS TO BE PLOTTED" "PRINT THE GRAPH DATA?"
  "What number will it be?---->")
answers=($'2\r' $'CC\r' "x" "x" $'100\r' $'452\r' $'Y\r' $'\r' $'Q\r' $'N\r' $'4\r')
for i in "${!prompts[@]}"; do
  # The menu of the end is the one without the question before it.
  if [ "$i" -eq 10 ]; then wait_for "${prompts[$i]}" "${prompts[9]}"; else wait_for "${prompts[$i]}"; fi
  if [ -n "$screens" ]; then
    capture > "$screens/$(printf %02d "$step").screen"
    t display-message -p -t main '#{cursor_y} #{cursor_x}' > "$screens/$(printf %02d "$step").cursor"
  fi
  step=$((step + 1))
  [ "$i" -eq 6 ] && chartStart=$(stat -c %s "$work/bytes")
  [ "$i" -eq 7 ] && chartEnd=$(stat -c %s "$work/bytes")
  t send-keys -t main -l "${answers[$i]}"
done
deadline=$((SECONDS + 30))
until [ "$(t display-message -p -t main '#{pane_dead}')" = 1 ]; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "Tollan did not end" >&2; exit 1; }
  sleep 0.02
done
total=$(stat -c %s "$work/bytes")
[ -n "${BYTES_FILE:-}" ] && cp "$work/bytes" "$BYTES_FILE"
printf 'interactive run in tmux at 80 x 25: %d bytes to the terminal (goal 16384), chart %d\n' \
  "$total" "$((chartEnd - chartStart))"
