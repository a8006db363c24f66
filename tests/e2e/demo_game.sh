#!/bin/bash
# End to end: the real game binary in an X server of its own plays a whole game by itself (the
# attract mode, through the same pointer path as a player) on the smallest shipped layout, twice,
# with a fresh data folder. Each run must show the finish dialog and leave a screenshot of it;
# the second run must count one more finished game than the first.
#
#   demo_game.sh <jade binary> <assets folder> <output folder>
set -u

jade=$1
assets=$2
out=$3
run_timeout=${JADE_E2E_RUN_TIMEOUT:-150}
# Seconds between the attract mode's presses; the human pace (unset) makes a run last ~45 s.
pace=${JADE_DEMO_PACE:-0.1}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

command -v Xvfb > /dev/null || fail "Xvfb is not installed (Debian package xvfb)"
[ -x "$jade" ] || fail "no game binary at $jade"
[ -d "$assets/Shapes" ] || fail "no layouts in $assets/Shapes"
mkdir -p "$out" || fail "cannot create $out"

# The layout with the fewest tiles; ties go to the lower number.
best=""
fewest=0
for file in "$assets"/Shapes/Shape*.xml; do
  [ -e "$file" ] || continue
  name=$(basename "$file" .xml)
  count=$(grep -o '<tile ' "$file" | wc -l)
  number=${name#Shape}
  if [ -z "$best" ] || [ "$count" -lt "$fewest" ] || { [ "$count" -eq "$fewest" ] && [ "$number" -lt "${best#Shape}" ]; }; then
    best=$name
    fewest=$count
  fi
done
[ -n "$best" ] || fail "no Shape*.xml in $assets/Shapes"
echo "layout $best, $fewest tiles"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e.XXXXXX") || fail "mktemp"
. "$(dirname "$0")/xvfb.sh"
cleanup() {
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"
echo "X server on $display"

data="$work/data"
played() {
  # A record line of the preferences file: "i <key> <value>".
  awk -v key="${best}PLD" '$1 == "i" && $2 == key { print $3; found = 1 } END { if (!found) print 0 }' \
    "$data/preferences.txt" 2> /dev/null || echo 0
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

before=$(played)
run_game 1
after1=$(played)
[ "$after1" -eq $((before + 1)) ] || fail "games played on $best went from $before to $after1 in the first run"
run_game 2
after2=$(played)
[ "$after2" -eq $((after1 + 1)) ] || fail "games played on $best went from $after1 to $after2 in the second run"
echo "PASS: $best played $after2 times; screenshots in $out"
