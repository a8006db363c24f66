#!/bin/bash
# The deal of the day built twice, for the desktop (g++) and for the browser (em++, run in node),
# from the same sources: both must print the same deals, shuffles and verdicts for 400 dates.
#   tests/web/daily/run.sh [out-folder]     (default build-web-probes/daily at the repository root)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=${1:-$root/build-web-probes/daily}
mkdir -p "$out"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}   # emcc's JavaScript passes need Debian's acorn
python3 "$here/layouts_to_cpp.py" "$root/assets" "$out/daily_layouts.inc"
src=("$here/daily_probe.cpp" "$root"/src/board/{daily_deal,replay_check,free_rule,layout_solver,board_state,faces}.cpp
     "$root/src/engine/log.cpp")
flags=(-std=c++20 -O1 -Wall -Wextra -Werror -I "$root/src" -I "$out")
g++ "${flags[@]}" "${src[@]}" -pthread -o "$out/daily_probe" &
native=$!
# One source per em++, two at a time: the solver's file alone takes most of a minute in one.
mkdir -p "$out/obj"
printf '%s\n' "${src[@]}" | xargs -P 2 -I{} sh -c 'em++ "$@" -c "{}" -o "'"$out"'/obj/$(basename "{}" .cpp).o"' _ \
  "${flags[@]}" -isystem "$root/src/backends/web/include" -Wno-deprecated-experimental-coroutine
em++ -O1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0 "$out"/obj/*.o -o "$out/daily_probe.js"
wait "$native"
"$out/daily_probe" > "$out/native.txt"
node "$out/daily_probe.js" > "$out/wasm.txt"
if ! diff -u "$out/native.txt" "$out/wasm.txt" > "$out/diff.txt"; then
  echo "daily deal: the browser build deals otherwise than the desktop one ($out/diff.txt):" >&2
  head -20 "$out/diff.txt" >&2
  exit 1
fi
if grep -qv ' cleared ' "$out/native.txt"; then
  echo "daily deal: a construction was not accepted ($out/native.txt)" >&2
  exit 1
fi
echo "daily deal: desktop and browser builds agree on $(wc -l < "$out/native.txt") dates"
