#!/bin/bash
# End to end: a player plays today's daily deal and the finish dialog shows rank 1. The real
# jade-scores on 127.0.0.1 with a fresh SQLite file; the real game binary in an X server of its
# own, in a fresh data folder, pointed at it with --scores-server and --name. The script clicks
# "Daily deal" on the main menu, then plays as a player who follows the hints would: H, then a
# click on each hinted tile, at a human pace (the server refuses replays faster than a person can
# press), until the board is clear. With no free pair the hint shuffles by itself; should it still
# point at nothing, S shuffles.
#
# Then: the finish dialog's standing says rank 1, and the server's top list of the day names the
# player first and shows no player id.
#
# What is on screen comes from the game's log (JADE_LOG_BUTTONS=1): the buttons' rectangles, the
# hinted tiles' points ("Hint at: X,Y X,Y") and the board on every change ("Board: N tiles, ...").
#
#   daily_rank.sh <jade binary> <assets folder> <output folder> <jade-scores binary>
set -u

jade=$1
assets=$2
out=$3/daily_rank
scores=$4
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}
# Seconds from one pair's second click to the next pair's: the pair has flown off the board when
# the next H comes, 0.2 s before that click, and the server's least average (0.25 s) is far below.
pace=${JADE_E2E_PAIR_PACE:-1.0}
pace_us=$(awk -v p="$pace" 'BEGIN { printf "%d", p * 1000000 }')
name="Daily Tester"

. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool

[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$scores" ] || fail "no server binary at $scores"
fresh_dir "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-daily-rank.XXXXXX") || fail "mktemp"
. "$(dirname "$0")/scores_server.sh"
# The game goes first: the server's stop waits for the connections its HTTP client keeps open.
stop_game() {
  if [ -n "$jade_pid" ]; then
    kill "$jade_pid" 2> /dev/null
    wait "$jade_pid" 2> /dev/null
    jade_pid=""
  fi
}
trap 'stop_game; stop_server; cleanup_e2e' EXIT
started=$(date +%s)

# The server on a free port of the loopback, its log beside the game's.
slog="$out/scores.log"
start_server 127.0.0.1:0 --assets "$assets"

# The date the script asked the server about is the one the game plays (JADE_TODAY), so a run
# across midnight UTC still plays and reads one day (the server takes yesterday's results too).
today=$(date -u +%F)
deal=$(get "/v1/daily/$today")
layout=$(printf '%s' "$deal" | sed -n 's/.*"layout": *"\(Shape[0-9]*\)".*/\1/p')
[ -n "$layout" ] || fail "the server did not describe today's deal: $deal"
total=$(grep -o '<tile ' "$assets/Shapes/$layout.xml" | wc -l)
echo "today $today: $layout, $total tiles; server on port $port"

start_xvfb "$work" 1280x800
export DISPLAY=$display
data="$work/data"
log="$out/game.log"
JADE_TODAY=$today SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_ADS=none \
  JADE_LOG_BUTTONS=1 JADE_SCREENSHOT_DIR="$out" \
  "$jade" --assets "$assets" --data "$data" --size 1280x800 --log-stderr \
  --scores-server "http://127.0.0.1:$port" --name "$name" > /dev/null 2> "$log" &
jade_pid=$!
window=$(timeout "$step_timeout" xdotool search --sync --pid "$jade_pid" --name "Jade Mahjong" | head -1)
[ -n "$window" ] || fail "no game window appeared"
wait_line "^Renderer: "
# The points in the log are the engine's pixels, which are the window's when they match.
[[ $line == *", 1280x800 pixels" ]] || fail "the game draws at another size than the window: $line"

click() {
  xdotool mousemove --window "$window" "${1%,*}" "${1#*,}" click 1
}

# 1. The main menu: "Daily deal".
wait_line "^Scene loaded: MainScene$"
wait_line "^Buttons \(MainScene\):.* Daily="
rect=$(echo " ${line#*:}" | grep -o -E " Daily=[0-9-]+,[0-9-]+,[0-9]+,[0-9]+" | sed -E 's/.*=//; s/,/ /g')
read -r x y w h <<< "$rect"
click "$((x + w / 2)),$((y + h / 2))"

# 2. Today's deal, dealt: the buttons settle a second into the scene, the tiles' deal-in may take
# half a second more.
wait_line "^Scene loaded: GameScene$"
wait_line "^Board: $total tiles, 0 steps made"
wait_line "^Buttons \(GameScene\):"
sleep 1

# 3. Pairs taken on the hint's word until the board is clear, one pair each $pace seconds: H
# comes once the last pair's flight has left the board, a pair's second click $pace seconds after
# the last pair's. A click that missed leaves at most one tile selected, which the next round's clicks put
# right; so a round without a pair is tried again, a few times at most.
tiles=$total
pairs=0
shuffles=0
misses=0
last_pair=0
now_us() { echo "${EPOCHREALTIME/./}"; }
# Sleeps until $1 (microseconds of EPOCHREALTIME); at once when it has passed.
sleep_until() {
  local ms=$((($1 - $(now_us)) / 1000))
  [ "$ms" -gt 0 ] && sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
  return 0
}
while [ "$tiles" -gt 0 ]; do
  [ "$misses" -lt 6 ] || fail "six rounds in a row took no pair ($tiles tiles left)"
  sleep_until $((last_pair + pace_us - 200000))
  xdotool key --window "$window" h
  if ! seek_line "^Hint at: [0-9]+,[0-9]+ [0-9]+,[0-9]+$" 4; then
    # No free pair even after the hint's own shuffle: shuffle again.
    echo "no hint with $tiles tiles: S"
    xdotool key --window "$window" s
    wait_line "^Board: $tiles tiles, "
    shuffles=$((shuffles + 1))
    misses=$((misses + 1))
    sleep 1
    continue
  fi
  read -r first second <<< "${line#Hint at: }"
  click "$first"
  sleep 0.12
  sleep_until $((last_pair + pace_us))
  click "$second"
  if seek_line "^Board: $((tiles - 2)) tiles, " 3; then
    last_pair=$(now_us)
    tiles=$((tiles - 2))
    pairs=$((pairs + 1))
    misses=0
  else
    echo "the clicks at $first and $second took no pair ($tiles tiles left)"
    misses=$((misses + 1))
  fi
done
played=$(($(date +%s) - started))
echo "board cleared: $pairs pairs, $shuffles extra shuffles, ${played}s since the start"

# 4. The finish dialog's standing, once the server has answered.
# The rank comes with the answer to the post, the top ten with a read after it.
wait_line "^Finish dialog: daily (rank|refused|to be sent later)"
[[ $line == "Finish dialog: daily rank 1" || $line == "Finish dialog: daily rank 1, "* ]] ||
  fail "the finish dialog says: $line ($(grep -E '^Daily result' "$log" | tail -1))"
[[ $line == *", top "* ]] || wait_line "^Finish dialog: daily rank 1, top "
[[ $line == "Finish dialog: daily rank 1, top 1 (first $name)" ]] || fail "the finish dialog's top ten: $line"
grep -q -E "^Daily result for $today delivered: rank 1" "$log" || fail "the game logged no delivery for $today"

# 5. The server's board of the day: the player first, by name, and no id anywhere.
id=$(awk '$2 == "PlayerId" { print $3 }' "$data/preferences.txt")
[ -n "$id" ] || fail "no player id in the preferences"
top=$(get "/v1/daily/$today/top?n=10")
echo "top list: $top"
first_name=$(printf '%s' "$top" | grep -o '"name": *"[^"]*"' | head -1 | sed 's/.*"\([^"]*\)"$/\1/')
[ "$first_name" = "$name" ] || fail "the top list does not name $name first: $top"
[ "$(printf '%s' "$top" | grep -o '"rank": *[0-9]*' | head -1 | grep -o '[0-9]*$')" = 1 ] ||
  fail "the top list's first entry is not rank 1: $top"
case $top in
  *"$id"* | *'"id"'* | *'"player'*) fail "the top list shows a player id: $top" ;;
esac
grep -q "$id" "$log" && fail "the game logged its player id"

echo "PASS: $layout ($total tiles) cleared with hints in ${played}s, rank 1 for $name; log in $out"
