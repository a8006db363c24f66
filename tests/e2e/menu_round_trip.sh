#!/bin/bash
# End to end through the menus: the real game binary in an X server of its own, driven with
# xdotool clicks as a player would: main menu -> layout picker -> the smallest shipped layout
# (scrolling the list with the wheel until it shows) -> the game plays itself (attract mode) ->
# finish dialog -> Continue -> layout picker -> Back -> main menu -> Escape quits.
#
# The script learns what is on screen from the game's own log: "Scene loaded: NAME" on every
# scene load, and with JADE_LOG_BUTTONS=1 one "Buttons (SCENE): NAME=x,y,w,h ..." line each time
# the buttons on screen have settled (window coordinates). JADE_SCREENSHOT_DIR makes the game save
# a PNG at those moments; they stay in <output folder>/menu_round_trip/ with the log.
#
# At the end: the attract mode's game left no result or games-played count for the chosen layout
# in the preferences file, the scenes were loaded in the expected order, and each screen left a
# screenshot. It prints the peak resident
# memory of the run (VmHWM) for tools/measure/app_figures.sh.
#
#   menu_round_trip.sh <jade binary> <assets folder> <output folder>
set -u

jade=$1
assets=$2
out=$3/menu_round_trip
pace=${JADE_DEMO_PACE:-0.1}
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}
game_timeout=${JADE_E2E_GAME_TIMEOUT:-90}


. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool

[ -x "$jade" ] || fail "no game binary at $jade"
[ -d "$assets/Shapes" ] || fail "no layouts in $assets/Shapes"
fresh_dir "$out"

fewest_tile_layout "$assets"
thumb=${best#Shape}  # the picker names each thumbnail by its layout number
echo "layout $best, $fewest tiles"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-menus.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT

start_xvfb "$work"
export DISPLAY=$display
echo "X server on $DISPLAY"

data="$work/data"
log="$out/run.log"
started=$(date +%s)
# SDL's software renderer draws the same pixels everywhere; JADE_E2E_RENDER_DRIVER= (empty) lets
# the game choose as it does for a player (the memory figures want that).
render=${JADE_E2E_RENDER_DRIVER-software}
if [ -n "$render" ]; then export SDL_RENDER_DRIVER=$render; else unset SDL_RENDER_DRIVER; fi
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy JADE_LOG_BUTTONS=1 JADE_SCREENSHOT_DIR="$out" JADE_DEMO_PACE="$pace" \
  "$jade" --assets "$assets" --data "$data" --size 1280x800 --demo --log-stderr > /dev/null 2> "$log" &
jade_pid=$!

window=$(timeout "$step_timeout" xdotool search --sync --name "Jade Mahjong" | head -1)
[ -n "$window" ] || fail "no game window appeared"

# Lines of the log seen so far; each wait looks only at lines after this mark, so a screen is
# never mistaken for an earlier visit of the same scene.
mark=0

# The rectangle NAME has in a "Buttons (...)" line, as "x y w h"; empty when it is not there.
button_rect() {
  local line=$1 name=$2
  echo " ${line#*:}" | grep -o -E " $name=[0-9-]+,[0-9-]+,[0-9]+,[0-9]+" | head -1 | sed -E 's/.*=//; s/,/ /g'
}

click_button() {
  local line=$1 name=$2 rect x y w h
  rect=$(button_rect "$line" "$name")
  [ -n "$rect" ] || fail "no button $name on screen: $line"
  read -r x y w h <<< "$rect"
  echo "click $name at $((x + w / 2)),$((y + h / 2))"
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) click 1
}

# 1. Main menu: Play.
wait_line "^Scene loaded: MainScene$"
wait_line "^Buttons \(MainScene\):"
click_button "$line" Thumb0

# 2. Layout picker: wheel down over the list until the layout's thumbnail shows whole.
wait_line "^Scene loaded: ShapesScene$"
wait_line "^Buttons \(ShapesScene\):"
buttons=$line
for notch in $(seq 0 12); do
  rect=$(button_rect "$buttons" "$thumb")
  if [ -n "$rect" ]; then
    read -r _ _ w h <<< "$rect"
    [ "$h" -ge $((w * 9 / 10)) ] && break  # not cut off by the list's edge
  fi
  [ "$notch" -lt 12 ] || fail "thumbnail $thumb never came into view: $buttons"
  # Three notches down with the pointer in the middle of the screen, which is inside the list.
  xdotool mousemove --window "$window" 640 360 click --repeat 3 --delay 30 5
  wait_line "^Buttons \(ShapesScene\):"
  buttons=$line
done
click_button "$buttons" "$thumb"

# 3. The game plays itself; the finish dialog stays up since the menus led here.
wait_line "^Scene loaded: GameScene$"
wait_line "^Demo: finish dialog on screen$" "$game_timeout"
wait_line "^Buttons \(GameScene\):.* ButtonContinue="
click_button "$line" ButtonContinue

# 4. Back in the layout picker: Back.
wait_line "^Scene loaded: ShapesScene$"
wait_line "^Buttons \(ShapesScene\):"
click_button "$line" BackButton

# 5. Main menu again; Escape there quits.
wait_line "^Scene loaded: MainScene$"
wait_line "^Buttons \(MainScene\):"
peak=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$jade_pid/status" 2> /dev/null)
xdotool key --window "$window" Escape
for _ in $(seq 100); do
  kill -0 "$jade_pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$jade_pid" 2> /dev/null && fail "the game did not quit on Escape in the main menu"
wait "$jade_pid"
rc=$?
jade_pid=""
[ "$rc" -eq 0 ] || fail "the game exited with $rc"
elapsed=$(($(date +%s) - started))

# Checks.
scenes=$(grep -E "^Scene loaded: " "$log" | sed 's/^Scene loaded: //' | tr '\n' ' ')
[ "$scenes" = "MainScene ShapesScene GameScene ShapesScene MainScene " ] ||
  fail "scenes loaded in the wrong order: $scenes"
[ -f "$data/preferences.txt" ] || fail "no preferences file in $data"
stored=$(awk -v bst="${best}BST" -v pld="${best}PLD" '$2 == bst || $2 == pld' "$data/preferences.txt")
[ -z "$stored" ] || fail "the attract mode stored results of $best: $stored"
for scene in MainScene ShapesScene GameScene; do
  count=$(find "$out" -name "*-$scene.png" | wc -l)
  [ "$count" -ge 2 ] || fail "only $count screenshots of $scene in $out"
done
for shot in "$out"/*.png; do
  [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$shot is not a PNG"
done
grep -q "^Jade Mahjong: bye$" "$log" || fail "the game did not end normally"

echo "peak resident memory: ${peak:-unknown} kB"
echo "PASS: menus -> $best -> finish -> menus in ${elapsed}s; screenshots and log in $out"
