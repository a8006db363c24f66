# Sourced by the scripts that run the game in an X server of their own.
#
#   start_xvfb WORKDIR [WxH]
#                        starts Xvfb (1280x800 unless given, 24 bits, no TCP) on a display it
#                        picks itself, sets xvfb_pid and display (":N") once the server accepts
#                        connections, or calls the caller's fail().
#   stop_xvfb            stops it again; safe to call when it never started.
#   require_tools T...   calls the caller's fail() for each command T that is not installed
#                        (T's Debian package is T in lower case: Xvfb, xdotool).
#   fresh_dir DIR        empties DIR, or makes it.
#   cleanup_e2e          stops the game started as $jade_pid (if still running) and the server,
#                        and removes $work; the scripts trap it on EXIT.
#   fewest_tile_layout ASSETS
#                        sets best ("ShapeN") and fewest (its tile count) to the layout of
#                        ASSETS/Shapes with the fewest tiles, ties to the lower number, or calls
#                        the caller's fail() when there is none.

xvfb_pid=""
display=""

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

jade_pid=""

cleanup_e2e() {
  if [ -n "$jade_pid" ] && kill -0 "$jade_pid" 2> /dev/null; then
    kill "$jade_pid" 2> /dev/null
    wait "$jade_pid" 2> /dev/null
  fi
  stop_xvfb
  rm -rf "$work"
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
