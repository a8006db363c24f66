#!/bin/bash
# The game as a desktop installs and starts it, on SDL's dummy drivers:
#  1. `cmake --install` into a fresh prefix puts the binary, the assets, a desktop entry and the
#     icon at every hicolor size there, the entry passes desktop-file-validate, and the installed
#     binary, started with no JADE_ASSETS, reads the installed assets;
#  2. --lang picks one of the five languages over the environment's and refuses anything else;
#  3. the window's size, place and full-screen state stored by one run come back in the next,
#     --size wins over the stored size, and a stored place on no display is not used;
#  4. the installed binary is stripped and small, and under Xvfb with a window manager (openbox)
#     its window's class (WM_CLASS, read with xprop) is the entry's StartupWMClass, as is that of
#     the build's own binary, whatever its file is called.
#
#   install_and_window.sh <build folder> [cmake]
set -u

build=$1
cmake=${2:-cmake}

. "$(dirname "$0")/../e2e/xvfb.sh"
require_tools Xvfb xdotool xprop openbox readelf

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-install.XXXXXX") || fail "mktemp"
trap cleanup_e2e EXIT
prefix="$work/prefix"

"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || fail "cmake --install: $(tail -3 "$work/install.log")"

bin="$prefix/bin/jade-mahjong"
assets="$prefix/share/jade-mahjong/assets"
entry="$prefix/share/applications/jade-mahjong.desktop"
[ -x "$bin" ] || fail "no binary at $bin"
for f in Shapes/Shape0.xml XML/Strings/EN XML/Strings/RU Sprites/Tileset0/dot_1.png UI/Panels/help_dialog.png \
         UI/Icon/icon_128.png Sounds; do
  [ -e "$assets/$f" ] || fail "no $f in the installed assets"
done
[ -f "$entry" ] || fail "no desktop entry at $entry"
for line in "Type=Application" "Name=Jade Mahjong" "Exec=$bin" "Icon=jade-mahjong" "Categories=Game;BoardGame;"; do
  grep -qxF "$line" "$entry" || fail "the desktop entry lacks '$line'"
done
[ "$(head -1 "$entry")" = "[Desktop Entry]" ] || fail "the desktop entry does not start with its group"
# desktop-file-utils is in scripts/packages.txt: a missing validator is a broken set-up, not a pass.
command -v desktop-file-validate > /dev/null || fail "no desktop-file-validate (run scripts/setup.sh)"
desktop-file-validate "$entry" > "$work/validate.log" 2>&1 || fail "desktop-file-validate refuses the entry: $(cat "$work/validate.log")"
for size in 16 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/jade-mahjong.png"
  [ -f "$icon" ] || fail "no ${size}px icon"
  # PNG width and height: big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done

# Runs a binary for a few frames on a data folder; its log goes to $work/<name>.log.
run() {
  local name=$1 exe=$2
  shift 2
  env -u JADE_ASSETS -u DISPLAY SDL_VIDEODRIVER=dummy SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
    JADE_ADS=none "$@" > "$work/$name.out" 2> "$work/$name.log"
}
pref() { awk -v k="$2" '$2 == k { print $3 }' "$1/preferences.txt"; }

run installed "$bin" "$bin" --data "$work/d1" --frames 5 --log-stderr || fail "the installed game failed: $(tail -3 "$work/installed.log")"
grep -qxF "Jade Mahjong: assets $assets, data $work/d1" "$work/installed.log" ||
  fail "the installed game did not read its installed assets: $(head -1 "$work/installed.log")"
grep -q "^Scene loaded: MainScene$" "$work/installed.log" || fail "the installed game showed no main menu"

# 2. --lang over LANG.
for pair in "ru:RU" "ES:SP" "it:IT" "en:EN"; do
  run "lang-${pair%%:*}" "$bin" env LANG=fr_FR.UTF-8 LC_ALL= LANGUAGE= "$bin" --data "$work/dl" --frames 2 --log-stderr \
    --lang "${pair%%:*}" || fail "--lang ${pair%%:*} failed"
  grep -qxF "Language: ${pair#*:} (--lang)" "$work/lang-${pair%%:*}.log" || fail "--lang ${pair%%:*} did not choose ${pair#*:}"
done
run lang-bad "$bin" "$bin" --data "$work/dl" --lang de && fail "--lang de was taken"
grep -q -- "--lang wants one of EN, RU, SP, FR, IT" "$work/lang-bad.log" || fail "no word on a bad --lang"

# 3. Window state across runs.
run w1 "$bin" "$bin" --data "$work/dw" --frames 3 --size 700x500 --log-stderr || fail "run 1 failed"
[ "$(pref "$work/dw" WindowWidth)x$(pref "$work/dw" WindowHeight)" = "700x500" ] || fail "run 1 stored no window size"
[ "$(pref "$work/dw" WindowFullscreen)" = "0" ] || fail "run 1 stored no full-screen state"
x=$(pref "$work/dw" WindowX)
y=$(pref "$work/dw" WindowY)
[ -n "$x" ] && [ -n "$y" ] || fail "run 1 stored no window place"
run w2 "$bin" "$bin" --data "$work/dw" --frames 3 --log-stderr || fail "run 2 failed"
grep -qxF "Window: 700x500 at $x,$y" "$work/w2.log" || fail "run 2 did not restore 700x500 at $x,$y: $(grep '^Window' "$work/w2.log")"
run w3 "$bin" "$bin" --data "$work/dw" --frames 3 --size 600x400 --log-stderr || fail "run 3 failed"
grep -qxF "Window: 600x400 at $x,$y" "$work/w3.log" || fail "--size did not win: $(grep '^Window' "$work/w3.log")"
# Full screen and a place on no display, written as a run would have left them.
sed -i -e 's/^i WindowFullscreen 0$/i WindowFullscreen 1/' -e 's/^i WindowX .*/i WindowX 90000/' "$work/dw/preferences.txt"
sed -i '/^end /d' "$work/dw/preferences.txt"  # a file without its trailer is read as far as it is whole
run w4 "$bin" "$bin" --data "$work/dw" --frames 3 --log-stderr || fail "run 4 failed"
grep -q "^Window: 600x400.*, full screen$" "$work/w4.log" || fail "run 4 did not start full screen: $(grep '^Window' "$work/w4.log")"
grep -q "^Window: .* at 90000," "$work/w4.log" && fail "run 4 used a place on no display"
[ "$(pref "$work/dw" WindowFullscreen)" = "1" ] || fail "run 4 did not keep the full-screen state"

# 4. What the desktop finds: a stripped binary, and a window whose class the entry names.
readelf -S "$bin" | grep -q '\.debug_' && fail "the installed binary keeps its debug information"
size=$(stat -c %s "$bin")
[ "$size" -lt $((8 * 1024 * 1024)) ] || fail "the installed binary is $size bytes"
readelf -S "$build/jade" | grep -q '\.debug_info' || fail "the build's binary lost its debug information"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$wm_class" = jade-mahjong ] || fail "the desktop entry's StartupWMClass is '$wm_class'"
start_xvfb "$work" 1280x800
start_wm "$work"
# Sets class to the class of the window of a binary started with these arguments, as xprop
# says it: "instance", "class".
window_class() {
  env -u JADE_ASSETS DISPLAY="$display" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
    JADE_ADS=none "$@" > /dev/null 2> "$work/class.log" &
  jade_pid=$!
  local window
  window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --pid "$jade_pid" --name "Jade Mahjong" | head -1)
  [ -n "$window" ] || fail "no window of $1: $(tail -3 "$work/class.log")"
  class=$(DISPLAY=$display xprop -id "$window" WM_CLASS | sed 's/^WM_CLASS(STRING) = //')
  kill "$jade_pid"
  wait "$jade_pid" 2> /dev/null
  jade_pid=""
}
window_class "$bin" --data "$work/dx"
[ "$class" = "\"$wm_class\", \"$wm_class\"" ] || fail "the installed game's window class is $class, the entry says $wm_class"
window_class "$build/jade" --data "$work/dx" --assets "$assets"
[ "$class" = "\"$wm_class\", \"$wm_class\"" ] || fail "the build's game's window class is $class, the entry says $wm_class"

echo "PASS: installed under $prefix, --lang, window state across runs, a stripped binary and the window class of its entry"
