#!/bin/bash
# End to end with the keyboard: the real game binary in an X server of its own, on the play screen
# of the smallest shipped layout, driven with xdotool keys as a player would. H shows a hint (the
# hint's own log lines, and a changed picture), S shuffles, P pauses and resumes, F1 shows the help
# card and Escape closes it without leaving, N deals the layout anew, F11 makes the game take the
# whole screen and gives the window its size back, and Escape then leaves for the layout picker.
#
# The picture is watched from outside (jade_frame_change reads the window through the X server);
# the time from each key to the first picture that differs by at least 0.3 % of the window is
# printed as "key K: N ms" for the record, never judged.
#
#   keys.sh <jade binary> <assets folder> <output folder> <jade_frame_change binary>
set -u

jade=$1
assets=$2
out=$3/keys
watch=$4
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}


. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool

[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$watch" ] || fail "no frame watcher at $watch"
fresh_dir "$out"

fewest_tile_layout "$assets"
work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-keys.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT

start_xvfb "$work" 1280x800
export DISPLAY=$display
log="$out/run.log"
SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_ADS=none JADE_LOG_BUTTONS=1 \
  "$jade" --assets "$assets" --data "$work/data" --shape "${best#Shape}" --size 800x600 --log-stderr \
  > /dev/null 2> "$log" &
jade_pid=$!

window=$(timeout "$step_timeout" xdotool search --sync --name "Jade Mahjong" | head -1)
[ -n "$window" ] || fail "no game window appeared"

mark=0
no_line() {
  ! tail -n +$((mark + 1)) "$log" | grep -q -E -- "$1"
}
geometry() {
  xdotool getwindowgeometry "$window" | awk '/Geometry:/ { print $2 }'
}

# The least change that counts: 0.3 % of the window, more than the ticking timer makes.
min_changed() {
  geometry | awk -Fx '{ printf "%d", $1 * $2 * 3 / 1000 }'
}
# Waits until the picture holds still for 0.7 s (the deal-in, a shuffle's flight, fades are over).
settle() {
  local deadline=$(($(date +%s) + 15))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    "$watch" "$window" "$(min_changed)" 700 > /dev/null || return 0
    sleep 0.05
  done
  fail "the picture never held still"
}
# Presses a key on a still picture and waits for the picture to change; prints the time it took.
press() {
  local key=$1 result t0 t1
  settle
: > "$work/watch"
  "$watch" "$window" "$(min_changed)" 3000 > "$work/watch" &
  local watcher=$!
  for _ in $(seq 200); do grep -q . "$work/watch" && break; sleep 0.01; done
  read -r result < "$work/watch"
  [ "$result" = ready ] || fail "the frame watcher said: ${result:-nothing}"
  t0=${EPOCHREALTIME/./}
  xdotool key --window "$window" "$key"
  wait "$watcher"
  read -r result t1 _ < <(tail -n +2 "$work/watch")
  [ "$result" = changed ] || fail "key $key changed nothing on screen"
  echo "key $key: $(((t1 - t0) / 1000)) ms to the first changed picture"
}

wait_line "^Scene loaded: GameScene$"
wait_line "^Buttons \(GameScene\):"   # dealt and settled
size=$(geometry)
[ "$size" = 800x600 ] || fail "the window is $size, not 800x600"

# The hint sways until the next move, so it comes after the keys that need a still board.
press s
press p
press space   # resumes
press F1
press Escape
no_line "^Scene loaded: ShapesScene$" || fail "Escape left the board instead of closing the help card"
# A new deal: the board fades out and the layout is dealt anew.
press n
wait_line "^Scene loaded: GameScene$"
wait_line "^Buttons \(GameScene\):"   # dealt and settled
press h
wait_line "^\[1\] type: "

# Full screen: the game takes the screen's size and lays out for it; back in the window it takes
# the window's size again. (Without a window manager, as here, X leaves the window itself as it
# was: SDL asks the window manager for full screen. So the check is on what the game laid out.)
widest_button() {
  grep -E "^Buttons \(GameScene\):" "$log" | tail -1 | grep -o -E "=[0-9]+,[0-9]+,[0-9]+,[0-9]+" |
    awk -F'[=,]' '{ r = $2 + $4; if (r > m) m = r } END { print m + 0 }'
}
xdotool key --window "$window" F11
wait_line "^Window: full screen$"
wait_line "^Buttons \(GameScene\):"
[ "$(widest_button)" -gt 800 ] || fail "full screen: the game still lays out for 800 pixels"
xdotool key --window "$window" F11
wait_line "^Window: windowed$"
wait_line "^Buttons \(GameScene\):"
[ "$(widest_button)" -le 800 ] || fail "back in the window the game lays out for $(widest_button) pixels"
[ "$(geometry)" = 800x600 ] || fail "leaving full screen left the window at $(geometry)"

xdotool key --window "$window" Escape
wait_line "^Scene loaded: ShapesScene$"
echo "PASS: keys on $best; log in $out"
