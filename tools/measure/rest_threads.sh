#!/bin/bash
# CPU and wakeups of each of the game's threads while a screen sits still, under Xvfb in a
# 1280x800 window with a fresh data folder: from 5 s after the start, over SECONDS (default 10),
# the threads' /proc/PID/task/*/schedstat run times and voluntary context switches (the same
# readings as app_figures.sh (d) and (e), one run, split by thread).
#
#   rest_threads.sh <jade binary> <assets folder> <menu|play> [seconds]
#
# SDL_AUDIODRIVER=dummy in front measures as if the machine had a sound card (the music plays on
# both screens).
set -u
jade=$(realpath "$1")
assets=$(realpath "$2")
screen=$3
secs=${4:-10}
here=$(cd "$(dirname "$0")" && pwd)
# fail, require_tools, start_xvfb and cleanup_e2e (the game as $jade_pid, Xvfb, $work)
. "$here/../../tests/e2e/xvfb.sh"

require_tools Xvfb
[ -x "$jade" ] || fail "no game binary at $jade"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-rest.XXXXXX") || fail "mktemp"
jade_pid=""
trap cleanup_e2e EXIT
start_xvfb "$work"

extra=()
[ "$screen" = play ] && extra=(--shape 0)
DISPLAY=$display SDL_VIDEODRIVER=x11 "$jade" --assets "$assets" --data "$work/data" --size 1280x800 \
  --log-stderr "${extra[@]}" > /dev/null 2> "$work/log" &
jade_pid=$!
sleep 5
snapshot() {
  for t in /proc/"$jade_pid"/task/*; do
    echo "$(basename "$t") $(tr ' ' _ < "$t/comm") $(awk '{ print $1 }' "$t/schedstat")" \
      "$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$t/status")"
  done | sort
}
snapshot > "$work/s0"
sleep "$secs"
snapshot > "$work/s1"
join "$work/s0" "$work/s1" | awk -v s="$secs" '
  { cpu = ($6 - $3) / 1e6; w = ($7 - $4) / s; tc += cpu; tw += w
    printf "  %-14s %6.2f ms  %5.1f wakeups/s\n", $2, cpu, w }
  END { printf "all threads: %.2f ms per %d s, %.1f wakeups/s\n", tc, s, tw }'
echo "audio driver: ${SDL_AUDIODRIVER:-none set}; $(grep -m1 '^Audio' "$work/log")"
