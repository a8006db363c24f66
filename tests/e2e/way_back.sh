#!/bin/bash
# End to end: every way back to an earlier position leaves nothing selected and no hint showing,
# in the real window with the mouse. The real game binary in an X server of its own, on a small
# layout of the test's own (a folder of assets that links the build's and adds it) where one free
# pair kills the board:
#
#   row  [a a b b]  four tiles side by side: only the ends are free
#   A, B            two lone tiles of face a: taking A and B leaves the row with no free pair,
#                   taking one of them with the row's end clears the board
#   C, D            two lone tiles of a third face, free throughout
#
# The fatal pair is clicked (A first, a press and a release frames apart, as a mouse makes them),
# then the way back is taken: the notice's "Undo moves", Ctrl+Z, Ctrl+Y, R (confirmed), and
# "Undo moves" again after the game was closed and started again. Before each way back a tile is
# selected or a hint shown. After each, the picture must be the one of the same position when
# nothing was selected (save for the clock and the undo and redo buttons, whose state differs),
# and the next click on B must select B rather than take the fatal pair off again.
#
# Where the tiles are comes from the game's log (JADE_LOG_BUTTONS=1): the camera's size ("View:
# size S, ..."), which for this layout, centred on 0,0, gives every tile's window point.
#
#   way_back.sh <jade binary> <assets folder> <output folder> <jade_window binary> <jade_frame_change binary>
set -u

jade=$1
assets=$(cd "$2" 2> /dev/null && pwd)
out=$3/way_back
tool=$4
watch=$5
step_timeout=${JADE_E2E_STEP_TIMEOUT:-20}

. "$(dirname "$0")/xvfb.sh"
require_tools Xvfb xdotool

[ -x "$jade" ] || fail "no game binary at $jade"
[ -x "$tool" ] || fail "no window tool at $tool"
[ -x "$watch" ] || fail "no frame watcher at $watch"
[ -n "$assets" ] || fail "no assets at $2"
fresh_dir "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-e2e-way-back.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT

mkdir -p "$work/assets/Shapes"
for entry in "$assets"/*; do
  [ "$(basename "$entry")" = Shapes ] || ln -s "$entry" "$work/assets/"
done
cat > "$work/assets/Shapes/Shape0.xml" << 'XML'
<set layers="1"><layer id="0">
<tile x="-1.23" y="0" s="0" type="dot_1"/><tile x="-0.41" y="0" s="1" type="dot_1"/>
<tile x="0.41" y="0" s="2" type="dot_2"/><tile x="1.23" y="0" s="3" type="dot_2"/>
<tile x="-4" y="3" s="4" type="dot_1"/><tile x="4" y="3" s="5" type="dot_1"/>
<tile x="-4" y="-3" s="6" type="dot_3"/><tile x="4" y="-3" s="7" type="dot_3"/>
</layer></set>
XML
width=800
height=600

start_xvfb "$work" 1280x800
export DISPLAY=$display
data="$work/data"

window=""
run=0
buttons=""
start_game() {
  run=$((run + 1))
  wait_context="run $run: "
  log="$out/run$run.log"
  mark=0
  SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy JADE_ADS=none JADE_LOG_BUTTONS=1 \
    "$jade" --assets "$work/assets" --data "$data" --shape 0 --size "${width}x$height" --log-stderr \
    > /dev/null 2> "$log" &
  jade_pid=$!
  window=$(timeout "$step_timeout" xdotool search --sync --pid "$jade_pid" --name "Jade Mahjong" | head -1)
  [ -n "$window" ] || fail "run $run: no game window appeared"
  wait_line "^Renderer: "
  [[ $line == *", ${width}x$height pixels" ]] || fail "run $run: the game draws at another size than the window: $line"
  wait_line "^View: size [0-9.]+, "
  scale=$(awk -v s="${line#View: size }" -v h="$height" 'BEGIN { printf "%.4f", h / 2 / s }')
  wait_line "^Buttons \(GameScene\):"
  buttons=$line
  A=$(point -4 3)
  B=$(point 4 3)
  end=$(point -1.23 0)  # the row's free end of face a
}

# The window point of a place of the layout (world units; the view is centred on the layout).
point() {
  awk -v k="$scale" -v x="$1" -v y="$2" -v w="$width" -v h="$height" \
    'BEGIN { printf "%d,%d", w / 2 + k * x + 0.5, h / 2 - k * y + 0.5 }'
}
rect_of() { grep -o -E "$1=[0-9]+,[0-9]+,[0-9]+,[0-9]+" <<< "$2" | head -1 | cut -d= -f2; }
grown() {
  local x y w h
  IFS=, read -r x y w h <<< "$1"
  echo "$((x - 6)),$((y - 6)),$((w + 12)),$((h + 12))"
}
middle() { awk -F, '{ printf "%d,%d", $1 + $3 / 2, $2 + $4 / 2 }' <<< "$1"; }
# What differs by design between two pictures of one position: the clock, and the undo and redo
# buttons (there may be something to undo or redo now).
ignored() {
  local clock r
  clock=$(grep -E "^Board: " "$log" | tail -1 | grep -o -E "timer at [0-9-]+,[0-9-]+,[0-9]+,[0-9]+" | cut -d' ' -f3)
  [ -n "$clock" ] && grown "$clock"
  for r in ButtonUndo ButtonRedo; do
    r=$(rect_of "$r" "$buttons")
    [ -n "$r" ] && grown "$r"
  done
}

# A click as a mouse makes it: the press and the release a few frames apart.
click() {
  xdotool mousemove --window "$window" "${1%,*}" "${1#*,}" mousedown 1
  sleep 0.08
  xdotool mouseup 1
}

settle() { settle_picture $((width * height)); }
# shellcheck disable=SC2046
shoot() { shoot_picture $((width * height)) "$1" $(ignored); }

# The fatal pair by clicks, A first: the board dies and the notice offers the way back. The deal
# renames the faces; when it made a and b two flowers (or two seasons), which match, the board
# lives on, and a new deal is asked for (N, confirmed).
fatal() {
  local deal
  for deal in 1 2 3 4; do
    click "$A"
    sleep 0.3
    click "$B"
    wait_line "^Board: 6 tiles, "
    if seek_line "^Buttons \(GameScene\):.* ButtonUndoToClearable=" 5; then
      buttons=$line
      return 0
    fi
    echo "deal $deal: faces a and b match here; a new deal"
    xdotool key --window "$window" n
    sleep 0.5
    xdotool key --window "$window" Return
    wait_line "^Scene loaded: GameScene$"
    wait_line "^Buttons \(GameScene\):"
    buttons=$line
    shoot "$out/deal.png"
  done
  fail "no deal of four kept faces a and b apart"
}

# After a way back to the deal: the picture is the deal's, and a click on B selects B, so it
# takes nothing off.
check_back() {
  local how=$1 result
  wait_line "^Board: 8 tiles, "
  shoot "$out/$how.png"
  # shellcheck disable=SC2046
  result=$("$tool" compare "$out/deal.png" "$out/$how.png" $(ignored)) ||
    fail "$how: the board is not drawn as at the deal with nothing selected ($result; see $out/$how.png)"
  click "$B"
  seek_line "^Board: " 2 && fail "$how: the next click on B took a pair off again: $line"
  echo "$how: nothing selected or hinted after it, the next click on B selects B"
}

start_game
settle
shoot "$out/deal.png"

# 1. The notice's "Undo moves" right after the fatal pair.
fatal
shoot "$out/dead.png"
click "$(middle "$(rect_of ButtonUndoToClearable "$buttons")")"
check_back "offer"

# 2. Ctrl+Z, with a tile of the dead board selected. B is selected: A makes the fatal pair.
click "$A"
wait_line "^Board: 6 tiles, "
settle
click "$end"
xdotool key --window "$window" ctrl+z
check_back "undo"

# 3. Ctrl+Y with B selected and a hint showing: the dead board again, drawn as it was.
xdotool key --window "$window" h
wait_line "^Hint at: "
xdotool key --window "$window" ctrl+y
wait_line "^Board: 6 tiles, "
shoot "$out/redo.png"
result=$("$tool" compare "$out/dead.png" "$out/redo.png" $(ignored)) ||
  fail "redo: the dead board is not drawn as it was after the fatal pair ($result; see $out/redo.png)"
echo "redo: nothing selected or hinted after it"

# 4. R, confirmed, with a tile selected.
click "$end"
xdotool key --window "$window" r
sleep 0.5
xdotool key --window "$window" Return
check_back "restart"

# 5. Closed on the dead board and started again: "Undo moves" of the resumed game, with a tile
# selected.
click "$A"
wait_line "^Board: 6 tiles, "
settle
"$tool" close "$window" || fail "cannot close the game's window"
for _ in $(seq $((step_timeout * 10))); do
  kill -0 "$jade_pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$jade_pid" 2> /dev/null && fail "the game did not quit when its window was closed"
wait "$jade_pid"
jade_pid=""
start_game
grep -q -E "^Resumed the saved game on Shape0: [0-9]+ steps made" "$log" || fail "the game did not resume the dead board"
mark=0
wait_line "^Buttons \(GameScene\):.* ButtonUndoToClearable="
buttons=$line
settle
click "$end"
click "$(middle "$(rect_of ButtonUndoToClearable "$buttons")")"
check_back "resume"

echo "PASS: every way back leaves nothing selected; pictures and logs in $out"
