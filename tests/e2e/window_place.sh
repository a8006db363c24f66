#!/bin/bash
# End to end: the real game binary and its window, in an X server of its own.
#  1. Without a window manager F11 still gives the whole screen: the window covers it, and the
#     picture the X server holds of it (read from outside) shows the play screen laid out for that
#     size, every button inside it (jade_shot_check); F11 again gives the window its size and
#     place back. The same for a start in full screen, as the last run left it.
#  2. Under a window manager (openbox) the window comes back where it was left: five starts in a
#     row keep the place of its picture on the screen to the pixel, and the stored place, also
#     after the window was moved between two starts. Each run ends as a player ends it, with the
#     window's close (WM_DELETE_WINDOW). Full screen and back in between returns it there too.
#
#   window_place.sh <jade binary> <assets folder> <output folder> <jade_window binary> <jade_shot_check binary>
set -u

jade=$1
assets=$2
out=$3/window_place
window_tool=$4
check=$5
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}

. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool xwininfo xprop openbox

[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$window_tool" ] || fail "no window tool at $window_tool"
[ -x "$check" ] || fail "no screenshot checker at $check"
fresh_dir "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-place.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT

start_xvfb "$work" 1280x800
export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_ADS=none \
  JADE_LOG_BUTTONS=1
echo "X server on $DISPLAY"

# Starts the game in the background on $data with its log in $log; sets window once it is mapped.
start_game() {
  mark=0
  "$jade" --assets "$assets" --data "$data" --log-stderr "$@" > /dev/null 2> "$log" &
  jade_pid=$!
  window=$(timeout "$step_timeout" xdotool search --sync --onlyvisible --pid "$jade_pid" --name "Jade Mahjong" | head -1)
  [ -n "$window" ] || fail "no game window appeared"
}
# Closes the window as a window manager's close button does and waits for the game to end.
close_game() {
  "$window_tool" close "$window" || fail "could not close the window"
  local rc
  wait "$jade_pid"
  rc=$?
  jade_pid=""
  [ "$rc" -eq 0 ] || fail "the game exited with $rc"
}
# Where the window's picture is on the screen and its size, as the X server says: "X,Y WxH".
placement() {
  xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print x "," y " " w "x" h }'
}
pref() { awk -v k="$1" '$2 == k { print $3 }' "$data/preferences.txt"; }
buttons_of_last() {
  grep -E "^Buttons \(GameScene\):" "$log" | tail -1 | sed 's/^Buttons (GameScene)://'
}

# 1. F11 with no window manager, and a start in full screen.
data="$work/data-fullscreen"
log="$out/fullscreen.log"
# Full screen now: the window covers the screen and the play screen is laid out for it, every
# button inside the picture the X server holds.
check_fullscreen() {
  for _ in $(seq 50); do [ "$(placement)" = "0,0 1280x800" ] && break; sleep 0.1; done
  [ "$(placement)" = "0,0 1280x800" ] || fail "$1: the window is at $(placement), not over the 1280x800 screen"
  "$window_tool" save "$window" "$out/$1.png" || fail "could not read the window"
  # shellcheck disable=SC2046  # one argument per button
  "$check" "$out/$1.png" 1280x800 $(buttons_of_last) || fail "$1: see $out/$1.png"
}
check_windowed() {
  [ "$(placement)" = "$windowed" ] || fail "$1: the window is at $(placement), not $windowed"
  "$window_tool" save "$window" "$out/$1.png" || fail "could not read the window"
  # shellcheck disable=SC2046
  "$check" "$out/$1.png" 800x600 $(buttons_of_last) || fail "$1: see $out/$1.png"
}
start_game --shape 0 --size 800x600
wait_line "^Buttons \(GameScene\):"   # dealt and settled
[ "$(placement | cut -d' ' -f2)" = 800x600 ] || fail "the window is $(placement), not 800x600"
windowed=$(placement)
xdotool key --window "$window" F11
wait_line "^Window: full screen$"
wait_line "^Buttons \(GameScene\):"
check_fullscreen fullscreen
xdotool key --window "$window" F11
wait_line "^Window: windowed$"
wait_line "^Buttons \(GameScene\):"
check_windowed windowed
# Left in full screen, it starts in full screen.
xdotool key --window "$window" F11
wait_line "^Window: full screen$"
close_game
log="$out/fullscreen-start.log"
start_game --shape 0
wait_line "^Buttons \(GameScene\):"
check_fullscreen fullscreen-start
xdotool key --window "$window" F11
wait_line "^Window: windowed$"
wait_line "^Buttons \(GameScene\):"
check_windowed windowed-after-start
close_game

# 2. The place across starts under a window manager.
start_wm "$work"
data="$work/data-place"
first=""
stored=""
for run in 1 2 3 4 5; do
  log="$out/place-$run.log"
  start_game --size 640x400
  wait_line "^Scene loaded: MainScene$"
  now=$(placement)
  echo "start $run: window at $now"
  if [ "$run" -eq 4 ]; then
    # The player moves it: the next start comes back there.
    xdotool windowmove "$window" 300 200
    for _ in $(seq 50); do [ "$(placement)" != "$now" ] && break; sleep 0.1; done
    [ "$(placement)" != "$now" ] || fail "the window did not move"
    sleep 0.3
    first=$(placement)
    stored=""
  elif [ -z "$first" ]; then
    first=$now
  else
    [ "$now" = "$first" ] || fail "start $run: the window came back at $now, not at $first where it was left"
  fi
  if [ "$run" -eq 2 ]; then
    # Full screen and back, under the window manager: the window returns to its place.
    xdotool key --window "$window" F11
    wait_line "^Window: full screen$"
    for _ in $(seq 50); do [ "$(placement)" = "0,0 1280x800" ] && break; sleep 0.1; done
    [ "$(placement)" = "0,0 1280x800" ] || fail "full screen under openbox: the window is at $(placement)"
    xdotool key --window "$window" F11
    wait_line "^Window: windowed$"
    for _ in $(seq 50); do [ "$(placement)" = "$first" ] && break; sleep 0.1; done
    [ "$(placement)" = "$first" ] || fail "leaving full screen under openbox left the window at $(placement), not $first"
  fi
  close_game
  place="$(pref WindowX),$(pref WindowY)"
  [ -z "$stored" ] || [ "$place" = "$stored" ] || fail "start $run stored the place $place, the start before it $stored"
  stored=$place
done

echo "PASS: full screen without a window manager, the place across five starts under openbox; logs in $out"
