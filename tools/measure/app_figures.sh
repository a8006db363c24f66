#!/bin/bash
# The app's start-up, memory and idle figures under Xvfb in a 1280x800 window, each a median of
# several runs with a fresh data folder:
#   (a) process start to the first frame on screen (the game logs it: "First frame on screen N ms
#       after the process started"), target < 150 ms
#   (b) resident memory (VmRSS) 3 s after the start, on the main menu, target < 60 MB
#   (c) peak resident memory (VmHWM) over a whole round trip through the menus and a game
#       (tests/e2e/menu_round_trip.sh, sound on SDL's dummy driver), target < 100 MB
#   (d) CPU time of the main menu sitting still for 10 s (from 5 s after the start), target
#       < 20 ms; from /proc/PID/stat (utime+stime, 10 ms ticks) and, finer, the sum of the
#       threads' /proc/PID/task/*/schedstat run times, and its wakeups (the threads' voluntary
#       context switches) per second
#   (e) the same for the play screen (--shape 0) with its clock running, from 5 s after the
#       start, target < 15 ms and at most 2 wakeups a second
#
#   app_figures.sh <jade binary> <assets folder> [runs, default 5]
#
# For the performance page (performance_page.sh) and its quick check, the environment may change
# the window (JADE_FIGURES_SIZE, 1280x800), when memory is read (JADE_FIGURES_RSS_AT, 3 s), when
# and how long the still screen is watched (JADE_FIGURES_IDLE_FROM, 5 s; JADE_FIGURES_IDLE_SECS,
# 10 s; whole seconds; CPU is still given per 10 s), which screens run (JADE_FIGURES_SCREENS,
# "menu play") and how many round trips (JADE_FIGURES_ROUND_TRIPS, as many as runs);
# JADE_FIGURES_RAW names a file that gets one line per run: "<screen> <run> <first frame ms>
# <RSS kB> <peak RSS kB then> <CPU ms per 10 s by ticks> <by schedstat> <wakeups/s>", the same
# still screen split by thread, "threads <screen> <run> <main ms> <main wakeups/s> <audio ms>
# <audio wakeups/s> <other ms> <other wakeups/s>" (main: the frame loop's thread; audio: SDL's
# audio thread; other: the workers and SDL's own), and "trip <run> <peak kB>" per round trip.
#
# The game picks its renderer as it does for a player. (a), (b) and (d) run with the audio
# driver the environment gives (none set: SDL's choice; here without a sound card that means no
# sound); SDL_AUDIODRIVER=dummy stands in for a machine with one.
set -u

jade=$1
assets=$2
runs=${3:-5}
size=${JADE_FIGURES_SIZE:-1280x800}
rss_at=${JADE_FIGURES_RSS_AT:-3}
idle_from=${JADE_FIGURES_IDLE_FROM:-5}
idle_secs=${JADE_FIGURES_IDLE_SECS:-10}
screens=${JADE_FIGURES_SCREENS:-menu play}
trips=${JADE_FIGURES_ROUND_TRIPS:-$runs}
raw=${JADE_FIGURES_RAW:-/dev/null}
here=$(cd "$(dirname "$0")" && pwd)
# fail, require_tools, start_xvfb and cleanup_e2e (the game as $jade_pid, Xvfb, $work)
. "$here/../../tests/e2e/xvfb.sh"
round_trip=$here/../../tests/e2e/menu_round_trip.sh

require_tools Xvfb
[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$round_trip" ] || fail "no $round_trip"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-figures.XXXXXX") || fail "mktemp"
jade_pid=""
trap cleanup_e2e EXIT

start_xvfb "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "?"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
wakeups() { cat /proc/"$1"/task/*/status 2> /dev/null | awk '$1 == "voluntary_ctxt_switches:" { s += $2 } END { print s }'; }
# One line per thread: its group (main: the process's first thread; audio: SDL's audio thread;
# other), run time in ns, voluntary context switches.
threads() {
  for t in /proc/"$1"/task/*; do
    tid=$(basename "$t")
    group=other
    [ "$tid" = "$1" ] && group=main
    case $(cat "$t/comm" 2> /dev/null) in SDLAudio*) group=audio ;; esac
    echo "$tid $group $(awk '{ print $1 }' "$t/schedstat" 2> /dev/null)" \
      "$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$t/status" 2> /dev/null)"
  done | sort
}
# The groups' CPU per 10 s and wakeups a second between two readings of threads() over $2 s:
# "main_ms main_wake audio_ms audio_wake other_ms other_wake".
thread_split() {
  join "$1" "$2" | awk -v s="$3" '
    NF == 7 { cpu[$2] += ($6 - $3) / 1e6 * 10 / s; wake[$2] += ($7 - $4) / s }
    END { printf "%.2f %.1f %.2f %.1f %.2f %.1f", cpu["main"], wake["main"], cpu["audio"], wake["audio"], cpu["other"], wake["other"] }'
}
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

: > "$work/a"; : > "$work/b"; : > "$work/d_ticks"; : > "$work/d_ns"; : > "$work/d_wake"
: > "$work/e_ticks"; : > "$work/e_ns"; : > "$work/e_wake"
for run in $(seq "$runs"); do
for screen in $screens; do
  log="$work/$screen$run.log"
  extra=()
  [ "$screen" = play ] && extra=(--shape 0)
  started=$(date +%s%N)
  DISPLAY=$display SDL_VIDEODRIVER=x11 "$jade" --assets "$assets" --data "$work/data$screen$run" --size "$size" \
    --log-stderr "${extra[@]}" > /dev/null 2> "$log" &
  jade_pid=$!
  while [ "$(ms_since "$started")" -lt $((rss_at * 1000)) ]; do sleep 0.02; done
  rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$jade_pid/status")
  hwm=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$jade_pid/status")
  while [ "$(ms_since "$started")" -lt $((idle_from * 1000)) ]; do sleep 0.05; done
  threads "$jade_pid" > "$work/threads0"
  t0=$(cpu_ticks "$jade_pid"); w0=$(wakeups "$jade_pid")
  sleep "$idle_secs"
  t1=$(cpu_ticks "$jade_pid"); w1=$(wakeups "$jade_pid")
  threads "$jade_pid" > "$work/threads1"
  split=$(thread_split "$work/threads0" "$work/threads1" "$idle_secs")
  kill "$jade_pid"
  wait "$jade_pid" 2> /dev/null
  jade_pid=""
  first=$(sed -n 's/^First frame on screen \([0-9]*\) ms after the process started.*/\1/p' "$log" | head -1)
  [ -n "$first" ] || fail "run $run logged no first frame: $(tail -3 "$log")"
  renderer=$(grep -m1 '^Renderer: ' "$log")
  wake=$(awk -v a="$w0" -v b="$w1" -v s="$idle_secs" 'BEGIN { printf "%.1f", (b - a) / s }')
  if [ "$screen" = menu ]; then
    echo "$first" >> "$work/a"
    echo $((rss / 1024)) >> "$work/b"
    x=d
  else
    x=e
  fi
  ticks_ms=$(((t1 - t0) * 100 / idle_secs))
  # All threads' run time: the sum of the split's groups (each thread's own difference), so a
  # thread that ended in the window takes its earlier run time with it, and nothing is cut to a
  # whole millisecond.
  ns_ms=$(echo "$split" | awk '{ printf "%.2f", $1 + $3 + $5 }')
  echo "$ticks_ms" >> "$work/${x}_ticks"
  echo "$ns_ms" >> "$work/${x}_ns"
  echo "$wake" >> "$work/${x}_wake"
  echo "$screen $run $first $rss $hwm $ticks_ms $ns_ms $wake" >> "$raw"
  echo "threads $screen $run $split" >> "$raw"
  echo "$screen run $run: first frame ${first} ms, RSS at ${rss_at} s $((rss / 1024)) MB, idle CPU $ticks_ms ms" \
    "(schedstat $ns_ms ms) per 10 s, $wake wakeups/s; $renderer"
done
done

: > "$work/c"
for run in $(seq "$trips"); do
  result=$(JADE_E2E_RENDER_DRIVER= "$round_trip" "$jade" "$assets" "$work/trip$run" 2>&1)
  peak=$(echo "$result" | sed -n 's/^peak resident memory: \([0-9]*\) kB$/\1/p')
  echo "$result" | grep -q '^PASS' || fail "round trip $run failed: $(echo "$result" | tail -5)"
  echo $((peak / 1024)) >> "$work/c"
  echo "trip $run $peak" >> "$raw"
  echo "round trip $run: peak RSS $((peak / 1024)) MB"
done

audio=${SDL_AUDIODRIVER:-}
echo "audio driver: ${audio:-none set}; medians of $runs runs:"
echo "(a) first frame on screen:        $(median < "$work/a") ms after the process started (target < 150)"
echo "(b) resident memory at 3 s:       $(median < "$work/b") MB (target < 60)"
echo "(c) peak memory over a round trip: $(median < "$work/c") MB (target < 100)"
echo "(d) idle CPU on the main menu:    $(median < "$work/d_ticks") ms per 10 s by ticks," \
  "$(median < "$work/d_ns") ms by schedstat (target < 20), $(median < "$work/d_wake") wakeups/s"
echo "(e) idle CPU on the play screen:  $(median < "$work/e_ticks") ms per 10 s by ticks," \
  "$(median < "$work/e_ns") ms by schedstat (target < 15), $(median < "$work/e_wake") wakeups/s (target <= 2)"
