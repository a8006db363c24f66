#!/bin/bash
# End to end: a game in progress survives the game's end. The real game binary in an X server of
# its own, on the smallest shipped layout, in a fresh data folder, played with keys and clicks as
# a player would, three times over:
#
#   1. three moves (H shows a hint, both hinted tiles are clicked), Ctrl+Z takes the last back;
#      the window is closed as a window manager closes it.
#   2. The game comes back at the same position (the resume line, the steps made and the tiles on
#      the board, the saved file, and the picture, save for the clock); Ctrl+Y does the undone move
#      again, one more move is made, and the game is killed with SIGKILL.
#   3. The game comes back at that position again, and Escape leads out through the layout picker
#      and the main menu.
#
# What the board holds comes from the game's log: with JADE_LOG_BUTTONS=1 it names where the
# hinted tiles are ("Hint at: X,Y X,Y") and, on every change of the board, the tiles and steps
# and where the clock is ("Board: N tiles, M steps made, timer at X,Y,W,H"). The pictures are
# read through the X server by jade_window and stay in <output folder>/resume/ with the logs.
#
#   resume.sh <jade binary> <assets folder> <output folder> <jade_window binary> <jade_frame_change binary>
set -u

jade=$1
assets=$2
out=$3/resume
tool=$4
watch=$5
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}


. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool

[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$tool" ] || fail "no window tool at $tool"
[ -x "$watch" ] || fail "no frame watcher at $watch"
fresh_dir "$out"

fewest_tile_layout "$assets"
work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-resume.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT

start_xvfb "$work" 1280x800
export DISPLAY=$display
data="$work/data"
saved="$data/game-$best.txt"
started=$(date +%s)

window=""
run=0
start_game() {
  run=$((run + 1))
  wait_context="run $run: "
  log="$out/run$run.log"
  mark=0
  SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_ADS=none JADE_LOG_BUTTONS=1 \
    JADE_SCREENSHOT_DIR="$out/run$run" \
    "$jade" --assets "$assets" --data "$data" --shape "${best#Shape}" --size 800x600 --log-stderr \
    > /dev/null 2> "$log" &
  jade_pid=$!
  window=$(timeout "$step_timeout" xdotool search --sync --pid "$jade_pid" --name "Jade Mahjong" | head -1)
  [ -n "$window" ] || fail "run $run: no game window appeared"
  wait_line "^Renderer: "
  # The positions in the log are the engine's pixels, which are the window's when they match.
  [[ $line == *", 800x600 pixels" ]] || fail "run $run: the game draws at another size than the window: $line"
  wait_line "^Scene loaded: GameScene$"
}


# The board as the last "Board:" line up to the mark tells it: tiles, steps, and the clock's
# rectangle grown by a few pixels (its text may reach past its box).
tiles=0
steps=0
clock=""
read_board() {
  local last x y w h
  last=$(head -n "$mark" "$log" | grep -E "^Board: " | tail -1)
  [[ $last =~ ^Board:\ ([0-9]+)\ tiles,\ ([0-9]+)\ steps\ made,\ timer\ at\ (-?[0-9]+),(-?[0-9]+),([0-9]+),([0-9]+)$ ]] ||
    fail "run $run: no board line to read: ${last:-none}"
  tiles=${BASH_REMATCH[1]}
  steps=${BASH_REMATCH[2]}
  x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]} w=${BASH_REMATCH[5]} h=${BASH_REMATCH[6]}
  clock="$((x - 6)),$((y - 6)),$((w + 12)),$((h + 12))"
}

# What the saved game says: "done" (steps made) and the step count of its end line.
saved_done() { awk '$1 == "done" { print $2 }' "$saved" 2> /dev/null; }
saved_count() { awk '$1 == "end" { print $2 }' "$saved" 2> /dev/null; }
# The save is written off the frame: waits until the file says that many steps are made.
wait_saved() {
  local want=$1 deadline=$(($(date +%s) + step_timeout))
  until [ "$(saved_done)" = "$want" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "run $run: the saved game says done $(saved_done), not $want"
    sleep 0.05
  done
}

# Waits until the picture holds still save for the ticking clock; saves it once it does.
settle() { settle_picture $((800 * 600)); }
shoot() { shoot_picture $((800 * 600)) "$1" "$clock"; }

click() {
  xdotool mousemove --window "$window" "${1%,*}" "${1#*,}" click 1
}

# One move: H, then a click on each hinted tile; the board loses the pair. (A board without a
# free pair is shuffled first, a step of its own, and then hinted.)
move() {
  local before=$tiles
  settle
  xdotool key --window "$window" h
  wait_line "^Hint at: [0-9]+,[0-9]+ [0-9]+,[0-9]+$"
  read -r first second <<< "${line#Hint at: }"
  click "$first"
  click "$second"
  wait_line "^Board: $((before - 2)) tiles, "
  read_board
  echo "run $run: a pair at $first and $second taken, $tiles tiles, $steps steps made"
}

# The game is back: the resume line, the board line with the same tiles and steps, and the same
# picture as $1 outside the clock.
check_resumed() {
  local want_tiles=$1 want_steps=$2 want_redo=$3 shot=$4 result known_clock=$clock
  wait_line "^Resumed the saved game on $best: $want_steps steps made, $want_redo to redo$"
  wait_line "^Board: "
  read_board
  # The clock's place as the last run laid it out: at this first board line the play screen may
  # not have laid out its HUD for the board yet.
  clock=$known_clock
  [ "$tiles" = "$want_tiles" ] && [ "$steps" = "$want_steps" ] ||
    fail "run $run: resumed with $tiles tiles and $steps steps, not $want_tiles and $want_steps"
  wait_line "^Buttons \(GameScene\):"
  shoot "$out/resumed$run.png"
  result=$("$tool" compare "$shot" "$out/resumed$run.png" "$clock") ||
    fail "run $run: the resumed board looks different from $shot: $result"
  echo "run $run: resumed with $tiles tiles, $steps steps made, the same picture"
}

wait_exit() {
  local how=$1
  for _ in $(seq $((step_timeout * 10))); do
    kill -0 "$jade_pid" 2> /dev/null || break
    sleep 0.1
  done
  kill -0 "$jade_pid" 2> /dev/null && fail "run $run: the game did not quit on $how"
  wait "$jade_pid"
  local rc=$?
  jade_pid=""
  [ "$rc" -eq 0 ] || fail "run $run: the game exited with $rc on $how"
  grep -q "^Jade Mahjong: bye$" "$log" || fail "run $run: the game did not end normally on $how"
}

# 1. A fresh game: three moves, one taken back, the window closed.
start_game
wait_line "^Board: $fewest tiles, 0 steps made, "
wait_line "^Buttons \(GameScene\):"  # dealt and settled
read_board
[ ! -e "$saved" ] || fail "a saved game before any move"
for _ in 1 2 3; do move; done
made=$steps
wait_saved "$made"
settle
xdotool key --window "$window" ctrl+z
wait_line "^Board: $((tiles + 2)) tiles, $((made - 1)) steps made, "
read_board
wait_saved $((made - 1))
[ "$(saved_count)" = "$made" ] || fail "the saved game holds $(saved_count) steps, not $made"
echo "run $run: Ctrl+Z: $tiles tiles, $steps steps made, 1 to redo"
shoot "$out/before_close.png"
"$tool" close "$window" || fail "cannot close the game's window"
wait_exit "closing its window"
[ "$(saved_done)/$(saved_count)" = "$((made - 1))/$made" ] ||
  fail "after closing the saved game says done $(saved_done) of $(saved_count) steps"

# 2. The same position; the redo list kept; a move, then SIGKILL.
start_game
check_resumed "$tiles" $((made - 1)) 1 "$out/before_close.png"
xdotool key --window "$window" ctrl+y
wait_line "^Board: $((tiles - 2)) tiles, $made steps made, "
read_board
wait_saved "$made"
echo "run $run: Ctrl+Y: $tiles tiles, $steps steps made"
move
wait_saved "$steps"
shoot "$out/before_kill.png"
kill -9 "$jade_pid"
wait "$jade_pid" 2> /dev/null
jade_pid=""

# 3. Back after SIGKILL; then out through the menus.
start_game
check_resumed "$tiles" "$steps" 0 "$out/before_kill.png"
xdotool key --window "$window" Escape
wait_line "^Scene loaded: ShapesScene$"
wait_line "^Buttons \(ShapesScene\):"
xdotool key --window "$window" Escape
wait_line "^Scene loaded: MainScene$"
wait_line "^Buttons \(MainScene\):"
xdotool key --window "$window" Escape
wait_exit "Escape in the main menu"
[ "$(saved_done)" = "$steps" ] || fail "leaving the board changed the saved game to done $(saved_done)"

echo "PASS: $best resumed after a closed window and after SIGKILL in $(($(date +%s) - started))s; pictures and logs in $out"
