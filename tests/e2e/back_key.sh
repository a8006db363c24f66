#!/bin/bash
# End to end, under a real window manager (openbox): Escape closes what lies on top before it
# leaves the play screen. The real game binary with the house adverts: Escape on a bare play screen
# leaves for the layout picker, and a layout picked there brings up an advert, which Escape
# dismisses with the board staying; the sound panel, opened with its button, goes with the back
# key (XF86Back, SDL's AC_BACK); only the Escape after that leaves for the layout picker. Keys and clicks go through the X server's input (XTEST) to the focused window, as
# a player's would.
#
#   back_key.sh <jade binary> <assets folder> <output folder>
set -u

jade=$1
assets=$2
out=$3/back_key
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}

. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool openbox

[ -x "$jade" ] || fail "no game binary at $jade"
fresh_dir "$out"
fewest_tile_layout "$assets"
work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-back.XXXXXX") || fail "mktemp"

openbox_pid=""
stop_openbox() {
  if [ -n "$openbox_pid" ]; then
    kill "$openbox_pid" 2> /dev/null
    wait "$openbox_pid" 2> /dev/null
    openbox_pid=""
  fi
}
# The game first, then the window manager, then the X server (cleanup_e2e).
trap 'if [ -n "$jade_pid" ]; then kill "$jade_pid" 2> /dev/null; wait "$jade_pid" 2> /dev/null; jade_pid=""; fi
      stop_openbox; cleanup_e2e' EXIT

start_xvfb "$work" 1280x800
export DISPLAY=$display
# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --config-file /dev/null --startup "touch $work/openbox-up" > "$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  [ -e "$work/openbox-up" ] && break
  kill -0 "$openbox_pid" 2> /dev/null || fail "openbox did not start: $(cat "$work/openbox.log")"
  sleep 0.1
done
[ -e "$work/openbox-up" ] || fail "openbox never came up: $(cat "$work/openbox.log")"

log="$out/run.log"
SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_ADS=house JADE_PROMO_FEED= \
  JADE_LOG_BUTTONS=1 "$jade" --assets "$assets" --data "$work/data" --shape "${best#Shape}" --size 800x600 \
  --log-stderr > /dev/null 2> "$log" &
jade_pid=$!

window=$(timeout "$step_timeout" xdotool search --sync --name "Jade Mahjong" | head -1)
[ -n "$window" ] || fail "no game window appeared"

key() {
  xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"
  xdotool key "$1"
}
click_button() {
  local rect x y w h
  rect=$(echo " ${1#*:}" | grep -o -E " $2=[0-9-]+,[0-9-]+,[0-9]+,[0-9]+" | head -1 | sed -E 's/.*=//; s/,/ /g')
  [ -n "$rect" ] || fail "no button $2 on screen: $1"
  read -r x y w h <<< "$rect"
  xdotool windowactivate --sync "$window" 2> /dev/null
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
}
# No line like REGEX comes within S seconds while the game runs on.
no_line_within() {
  if seek_line "$1" "$2"; then fail "$3"; fi
}

wait_line "^Scene loaded: GameScene$"
wait_line "^Buttons \(GameScene\):"   # dealt and settled
# The adverts load on the SDK's thread, so their lines come before or after the screen's: this
# waits until the log holds N lines like REGEX, wherever they are.
wait_count() {
  for _ in $(seq $((step_timeout * 10))); do
    [ "$(grep -c -E -- "$1" "$log")" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "fewer than $2 log lines like '$1'"
}
wait_count "^HandleAdLoaded event received$" 1

# 1. Nothing on top: Escape goes back to the layout picker. The advert, which a start of the play
# screen from the picker shows, loads meanwhile.
key Escape
wait_line "^Scene loaded: ShapesScene$"
wait_line "^Buttons \(ShapesScene\):"
buttons=$line
wait_count "^HandleAdLoaded event received$" 2  # made anew as the play screen went
thumb=$(echo " ${buttons#*:}" | grep -o -E " [0-9]+=[0-9-]+,[0-9-]+,[0-9]+,[0-9]+" | head -1 | sed -E 's/^ //; s/=.*//')
[ -n "$thumb" ] || fail "no layout thumbnail on screen: $buttons"
click_button "$buttons" "$thumb"

# 2. The advert over the new play screen: Escape dismisses it and the board stays.
wait_line "^Scene loaded: GameScene$"
wait_line "^HandleAdOpened event received$"
key Escape
wait_context="Escape over the advert: "
wait_line "^HandleAdClosed event received$"
no_line_within "^Scene loaded: ShapesScene$" 2 "Escape over the advert left the play screen"
wait_context=""

# 3. The sound panel goes with the next press of the back key (the keyboard's Back, which SDL
# reports as a phone's back key); only the Escape after that leaves.
wait_line "^Buttons \(GameScene\):"
click_button "$line" ButtonSound
sleep 0.6  # the panel slides in
key XF86Back
no_line_within "^Scene loaded: ShapesScene$" 2 "the back key with the sound panel open left the play screen"
key Escape
wait_context="Escape with nothing on top: "
wait_line "^Scene loaded: ShapesScene$"
echo "PASS: Escape left an empty play screen, closed the advert, then the sound panel, then left; log in $out"
