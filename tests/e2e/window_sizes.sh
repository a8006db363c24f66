#!/bin/bash
# End to end: the real game binary in an X server of its own shows the play screen at several
# window sizes, phone to desktop, either way up (--size), and once through a resize by hand of the
# height alone (xdotool). Each screenshot, with the button rectangles from the game's log
# (JADE_LOG_BUTTONS=1), goes to jade_shot_check: the whole board inside the window, no button over
# a tile, buttons of 40 px or more, and a board that fills the room the HUD leaves.
#
#   window_sizes.sh <jade binary> <assets folder> <output folder> <jade_shot_check binary>
set -u

jade=$1
assets=$2
out=$3/window_sizes
check=$4
frames=${JADE_E2E_FRAMES:-200}  # the deal-in is over and the buttons have settled well before
run_timeout=${JADE_E2E_RUN_TIMEOUT:-60}
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}


. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool

[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$check" ] || fail "no screenshot checker at $check"
[ -f "$assets/Shapes/Shape0.xml" ] || fail "no layouts in $assets/Shapes"
fresh_dir "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-sizes.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT

start_xvfb "$work" 2600x2000
export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_ADS=none \
  JADE_LOG_BUTTONS=1
echo "X server on $DISPLAY"

# The button rectangles of the last "Buttons (GameScene):" line of a log, as checker arguments.
buttons_of() {
  grep -E "^Buttons \(GameScene\):" "$1" | tail -1 | sed 's/^Buttons (GameScene)://'
}

# One start on the play screen at a size; the last frame is the screenshot.
run_size() {
  local shape=$1 size=$2 name log shot rc buttons
  name="${size}-Shape$shape"
  log="$out/$name.log"
  shot="$out/$name.png"
  timeout "$run_timeout" "$jade" --assets "$assets" --data "$work/data-$name" --shape "$shape" --size "$size" \
    --frames "$frames" --screenshot "$shot" --log-stderr > /dev/null 2> "$log"
  rc=$?
  [ "$rc" -eq 0 ] || fail "$name: the game exited with $rc (last log lines: $(tail -3 "$log"))"
  buttons=$(buttons_of "$log")
  [ -n "$buttons" ] || fail "$name: no buttons line in $log"
  # shellcheck disable=SC2086  # one argument per button
  "$check" "$shot" "$size" $buttons || fail "$name: see $shot"
}

# The classic 144-tile board and the widest shipped one, phone to desktop, either way up, and the
# shapes between phone and desktop where the HUD changes sides.
run_size 34 480x640
run_size 0 640x480
run_size 34 720x800
run_size 0 640x780
run_size 34 560x800
run_size 0 800x800
run_size 34 1920x1080
run_size 0 1080x1920

# A resize by hand: the height alone grows. The game saves a screenshot each time its buttons have
# settled in a new place (JADE_SCREENSHOT_DIR), so the second one shows the screen after it.
name=resize-720x800-to-720x1100
log="$out/$name.log"
JADE_SCREENSHOT_DIR="$out/$name" "$jade" --assets "$assets" --data "$work/data-$name" --shape 34 --size 720x800 \
  --log-stderr > /dev/null 2> "$log" &
jade_pid=$!
window=$(timeout "$step_timeout" xdotool search --sync --name "Jade Mahjong" | head -1)
[ -n "$window" ] || fail "$name: no game window appeared"
wait_buttons() {
  local count=$1 deadline=$(($(date +%s) + step_timeout))
  until [ "$(grep -c -E "^Buttons \(GameScene\):" "$log")" -ge "$count" ]; do
    kill -0 "$jade_pid" 2> /dev/null || fail "$name: the game ended early (last log lines: $(tail -3 "$log"))"
    [ "$(date +%s)" -lt "$deadline" ] || fail "$name: buttons line $count did not come within ${step_timeout}s"
    sleep 0.1
  done
}
wait_buttons 1
xdotool windowsize "$window" 720 1100
wait_buttons 2
kill "$jade_pid" 2> /dev/null
wait "$jade_pid" 2> /dev/null
jade_pid=""
shot=$(find "$out/$name" -name "02-GameScene.png" | head -1)
[ -n "$shot" ] || fail "$name: no screenshot after the resize in $out/$name"
# shellcheck disable=SC2086
"$check" "$shot" 720x1100 $(buttons_of "$log") || fail "$name: see $shot"

echo "PASS: the play screen at every size tried; screenshots and logs in $out"
