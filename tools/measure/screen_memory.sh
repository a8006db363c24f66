#!/bin/bash
# Resident and peak memory of the game 3 s after its start, on the main menu and on the play
# screen of the 144-tile layout (--shape 0), under Xvfb in a 1280x800 window with a fresh data
# folder: VmRSS and VmHWM from /proc/PID/status, medians of several runs, whole megabytes rounded
# down. SDL_AUDIODRIVER=dummy in front measures as if the machine had a sound card (the music
# plays on the menu); without it, here, there is no sound.
#
#   screen_memory.sh <jade binary> <assets folder> [runs, default 5]
#
# Goals: play screen at most 30 MB resident and 32 MB peak with sound, main menu at most 24 MB
# with sound.
set -u

jade=$1
assets=$2
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
# fail, require_tools, start_xvfb and cleanup_e2e (the game as $jade_pid, Xvfb, $work)
. "$here/../../tests/e2e/xvfb.sh"

require_tools Xvfb
[ -x "$jade" ] || fail "no game binary at $jade"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-memory.XXXXXX") || fail "mktemp"
jade_pid=""
trap cleanup_e2e EXIT

start_xvfb "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "?"; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

for screen in menu play; do
  : > "$work/rss"; : > "$work/hwm"
  extra=()
  [ "$screen" = play ] && extra=(--shape 0)
  for run in $(seq "$runs"); do
    started=$(date +%s%N)
    DISPLAY=$display SDL_VIDEODRIVER=x11 "$jade" --assets "$assets" --data "$work/data$screen$run" --size 1280x800 \
      --log-stderr "${extra[@]}" > /dev/null 2> "$work/$screen$run.log" &
    jade_pid=$!
    while [ "$(ms_since "$started")" -lt 3000 ]; do sleep 0.02; done
    [ -r "/proc/$jade_pid/status" ] || fail "the game ended early: $(tail -3 "$work/$screen$run.log")"
    rss=$(awk '$1 == "VmRSS:" { print int($2 / 1024) }' "/proc/$jade_pid/status")
    hwm=$(awk '$1 == "VmHWM:" { print int($2 / 1024) }' "/proc/$jade_pid/status")
    kill "$jade_pid"
    wait "$jade_pid" 2> /dev/null
    jade_pid=""
    echo "$rss" >> "$work/rss"
    echo "$hwm" >> "$work/hwm"
    echo "$screen run $run: resident $rss MB, peak $hwm MB"
  done
  echo "$screen: resident $(median < "$work/rss") MB, peak $(median < "$work/hwm") MB" \
    "(medians of $runs runs; audio driver: ${SDL_AUDIODRIVER:-none set})"
done
