#!/bin/bash
# Builds the browser probes of the platform layer into $1 (default build-web-probes/ at the
# repository root) with Debian's em++. They need no SDL and none of the cached web libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${1:-$root/build-web-probes}
mkdir -p "$out/obj"
# emcc's JavaScript passes need Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
flags=(-std=c++20 -O1 -Wall -Wextra -Werror -Wno-deprecated-experimental-coroutine
       -isystem "$root/src/backends/web/include" -I "$root/src")
link=(-O1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0)
src=$root/src
# Sources to objects in $objects, each rebuilt when it or a header of src is newer.
objs() {
  objects=()
  local f o
  for f in "$@"; do
    o="$out/obj/$(basename "$f" .cpp).o"
    if [[ ! -f $o || $f -nt $o || -n $(find "$src" -name '*.h' -newer "$o" -print -quit) ]]; then
      em++ "${flags[@]}" -c "$f" -o "$o"
    fi
    objects+=("$o")
  done
}

objs "$root/tests/web/platform/http_probe.cpp" "$src/services/http.cpp" "$src/backends/web/web_http.cpp" \
  "$src/services/http_image.cpp" "$src/services/image_header.cpp" "$src/engine/engine.cpp" "$src/backends/web/web_wake.cpp"
em++ "${link[@]}" -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0 "${objects[@]}" -o "$out/http_probe.js"

objs "$root/tests/web/platform/storage_probe.cpp" "$src/backends/web/web_storage.cpp" \
  "$src/backends/web/web_data_folder_lock.cpp" "$src/services/atomic_file.cpp" "$src/engine/log.cpp"
em++ "${link[@]}" -lidbfs.js --pre-js "$src/backends/web/web_storage.js" "${objects[@]}" -o "$out/storage_probe.js"

objs "$root/tests/web/platform/url_probe.cpp" "$src/backends/web/web_url_opener.cpp" "$src/services/os.cpp" \
  "$src/engine/log.cpp"
em++ "${link[@]}" "${objects[@]}" -o "$out/url_probe.js"

cp "$root/tests/web/platform/probe.html" "$out/"
echo "$out"
