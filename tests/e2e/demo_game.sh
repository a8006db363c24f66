#!/bin/bash
# End to end: the real game binary in an X server of its own plays a whole game by itself (the
# attract mode, through the same pointer path as a player) on the smallest shipped layout, twice,
# with one data folder. Each run must show the finish dialog and leave a screenshot of it, and
# neither may write a result or a counter into the player's preferences: no best time, no games
# played, no advert or rate-prompt count.
#
#   demo_game.sh <jade binary> <assets folder> <output folder>
set -u

jade=$1
assets=$2
out=$3
run_timeout=${JADE_E2E_RUN_TIMEOUT:-150}
# Seconds between the attract mode's presses; the human pace (unset) makes a run last ~45 s.
pace=${JADE_DEMO_PACE:-0.1}


. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb

[ -x "$jade" ] || fail "no game binary at $jade"
[ -d "$assets/Shapes" ] || fail "no layouts in $assets/Shapes"
mkdir -p "$out" || fail "cannot create $out"

fewest_tile_layout "$assets"
echo "layout $best, $fewest tiles"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT

start_xvfb "$work"
echo "X server on $display"

data="$work/data"
# The player's results and counters as the preferences file holds them ("<kind> <key> <value>"
# record lines), one "key=value" each, "key=none" when absent.
results() {
  local key value
  for key in "${best}BST" "${best}PLD" AdsCounter Rate; do
    value=$(awk -v key="$key" '($1 == "i" || $1 == "f") && $2 == key { print $3 }' "$data/preferences.txt" 2> /dev/null)
    printf '%s=%s ' "$key" "${value:-none}"
  done
}

run_game() {
  local n=$1 log="$out/demo_game_run$1.log" shot="$out/demo_game_finish$1.png" started elapsed rc
  rm -f "$shot"
  started=$(date +%s)
  DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_DEMO_PACE=$pace \
    timeout "$run_timeout" "$jade" --assets "$assets" --data "$data" --shape "${best#Shape}" --demo \
    --log-stderr --screenshot "$shot" > /dev/null 2> "$log"
  rc=$?
  elapsed=$(($(date +%s) - started))
  echo "run $n: exit $rc after ${elapsed}s, log $log"
  [ "$rc" -eq 124 ] && fail "run $n did not end within ${run_timeout}s (last log lines: $(tail -3 "$log"))"
  [ "$rc" -eq 0 ] || fail "run $n exited with $rc (last log lines: $(tail -3 "$log"))"
  grep -q "^Demo: finish dialog on screen$" "$log" || fail "run $n never showed the finish dialog"
  [ "$(head -c 8 "$shot" 2> /dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    fail "run $n left no PNG screenshot at $shot"
}

before=$(results)
run_game 1
[ -f "$data/preferences.txt" ] || fail "the first run left no preferences file in $data"
after1=$(results)
[ "$after1" = "$before" ] || fail "the first run changed the player's results: $before-> $after1"
run_game 2
after2=$(results)
[ "$after2" = "$before" ] || fail "the second run changed the player's results: $before-> $after2"
echo "PASS: $best played twice, results untouched ($after2); screenshots in $out"
