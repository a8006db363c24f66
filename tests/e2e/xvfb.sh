# Sourced by the scripts that run the game in an X server of their own.
#
#   start_xvfb WORKDIR [WxH]
#                        starts Xvfb (1280x800 unless given, 24 bits, no TCP) on a display it
#                        picks itself, sets xvfb_pid and display (":N") once the server accepts
#                        connections, or calls fail().
#   stop_xvfb            stops it again; safe to call when it never started.
#   start_wm WORKDIR     starts openbox as the window manager of $display (its files under
#                        WORKDIR), sets wm_pid once it manages windows, or calls fail().
#   stop_wm              stops it again; safe to call when it never started.
#   require_tools T...   calls fail() for each command T that is not installed
#                        (T's Debian package is T in lower case: Xvfb, xdotool).
#   fresh_dir DIR        empties DIR, or makes it.
#   cleanup_e2e          stops the game started as $jade_pid (if still running), the window
#                        manager and the server, and removes $work; the scripts trap it on EXIT.
#   fewest_tile_layout ASSETS
#                        sets best ("ShapeN") and fewest (its tile count) to the layout of
#                        ASSETS/Shapes with the fewest tiles, ties to the lower number, or calls
#                        fail() when there is none.
#   fail MESSAGE         says FAIL: MESSAGE and the last lines of $log (when set), and exits 1.
#   wait_line REGEX [S]  waits up to S seconds ($step_timeout unless given) for a line of $log
#                        after line $mark matching the extended REGEX; leaves it in $line and
#                        moves $mark past it; fails when $jade_pid ends first. $wait_context
#                        goes before its failure messages. (Not for $(...): the mark must move
#                        in the calling shell.)
#   seek_line REGEX S    the same, but returns 1 instead of failing when no such line comes
#                        within S seconds.

xvfb_pid=""
display=""
log=""
mark=0
line=""
wait_context=""

fail() {
  echo "FAIL: $*" >&2
  [ -n "$log" ] && [ -f "$log" ] && echo "last log lines of $log:" >&2 && tail -5 "$log" >&2
  exit 1
}

wait_line() {
  seek_line "$1" "${2:-$step_timeout}" || fail "${wait_context}no log line like '$1' within ${2:-$step_timeout}s"
}

seek_line() {
  local pattern=$1 deadline=$(($(date +%s) + $2)) found
  while :; do
    found=$(tail -n +$((mark + 1)) "$log" | grep -n -E -m1 -- "$pattern")
    if [ -n "$found" ]; then
      mark=$((mark + ${found%%:*}))
      line=${found#*:}
      return 0
    fi
    kill -0 "$jade_pid" 2> /dev/null || fail "${wait_context}the game ended while waiting for: $pattern"
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

start_xvfb() {
  local dir=$1 screen=${2:-1280x800}
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3> "$dir/display" 2> "$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2> /dev/null || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
    sleep 0.1
  done
  [ -s "$dir/display" ] || fail "Xvfb gave no display number: $(cat "$dir/xvfb.log")"
  display=":$(tr -d '[:space:]' < "$dir/display")"
}

stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
    xvfb_pid=""
  fi
}

wm_pid=""

# A window manager sets _NET_SUPPORTING_WM_CHECK on the root window once it has taken over.
start_wm() {
  local dir=$1
  mkdir -p "$dir/wm-config" "$dir/wm-cache"
  XDG_CONFIG_HOME="$dir/wm-config" XDG_CACHE_HOME="$dir/wm-cache" DISPLAY=$display openbox > "$dir/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && return 0
    kill -0 "$wm_pid" 2> /dev/null || fail "openbox did not start: $(cat "$dir/wm.log")"
    sleep 0.1
  done
  fail "openbox did not take over the display within 10 s: $(cat "$dir/wm.log")"
}

stop_wm() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2> /dev/null
    wait "$wm_pid" 2> /dev/null
    wm_pid=""
  fi
}

jade_pid=""

cleanup_e2e() {
  if [ -n "$jade_pid" ] && kill -0 "$jade_pid" 2> /dev/null; then
    kill "$jade_pid" 2> /dev/null
    wait "$jade_pid" 2> /dev/null
  fi
  stop_wm
  stop_xvfb
  rm -rf "$work"
}

# Waits until the window's picture holds still for 0.7 s (deal-in, flights and fades over), at
# most $step_timeout seconds; $1: the window's pixels. Uses $watch (jade_frame_change), $window
# and $run.
settle_picture() {
  local deadline=$(($(date +%s) + step_timeout)) least=$(($1 * 3 / 1000))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    "$watch" "$window" "$least" 700 > /dev/null || return 0
    sleep 0.05
  done
  fail "run $run: the picture never held still"
}
# Saves the settled picture as $2 ($1: the window's pixels) once two pictures half a second apart
# agree outside the rectangles after it (a last particle or fade step would otherwise be caught in
# one of them). Uses $tool (jade_window) and $work.
shoot_picture() {
  local pixels=$1 shot=$2 deadline=$(($(date +%s) + step_timeout))
  shift 2
  settle_picture "$pixels"
  "$tool" save "$window" "$shot" || fail "run $run: cannot save the window's picture"
  while :; do
    sleep 0.5
    "$tool" save "$window" "$work/again.png" || fail "run $run: cannot save the window's picture"
    "$tool" compare "$shot" "$work/again.png" "$@" > /dev/null && return 0
    [ "$(date +%s)" -lt "$deadline" ] || fail "run $run: the picture keeps changing"
    mv "$work/again.png" "$shot"
  done
}

fewest_tile_layout() {
  local file name count
  best=""
  fewest=0
  for file in "$1"/Shapes/Shape*.xml; do
    [ -e "$file" ] || continue
    name=$(basename "$file" .xml)
    count=$(grep -o '<tile ' "$file" | wc -l)
    if [ -z "$best" ] || [ "$count" -lt "$fewest" ] || { [ "$count" -eq "$fewest" ] && [ "${name#Shape}" -lt "${best#Shape}" ]; }; then
      best=$name
      fewest=$count
    fi
  done
  [ -n "$best" ] || fail "no Shape*.xml in $1/Shapes"
}

require_tools() {
  local t
  for t in "$@"; do
    command -v "$t" > /dev/null || fail "$t is not installed (Debian package $(printf %s "$t" | tr '[:upper:]' '[:lower:]'))"
  done
}

fresh_dir() {
  rm -rf "$1"
  mkdir -p "$1" || fail "cannot create $1"
}
