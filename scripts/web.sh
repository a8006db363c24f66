#!/usr/bin/env bash
# The web version in one command: installs what is missing, brings the native build's generated
# assets up to date (the art and sound generators run natively), the web libraries (cached, see
# scripts/build-web-deps.sh), the web build into build-web/ and its site into build-web/site/,
# and serves the site on 127.0.0.1 (web/serve.py: compressed, with caching headers).
#
#   scripts/web.sh                 build and serve on http://127.0.0.1:8080/ (JADE_WEB_PORT)
#   scripts/web.sh --build-only    build only (for CI: no prompt, no server)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
serve=1
for arg in "$@"; do
  case "$arg" in
    --build-only) serve=0 ;;
    -h|--help) sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
jobs=${JADE_WEB_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}
export NODE_PATH=/usr/share/nodejs   # emcc's JavaScript passes need Debian's acorn
cd "$root"
bash scripts/setup.sh

start=$SECONDS
# The native assets, brought up to date (nothing to do when they are).
[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target jade_assets
prefix=$(bash scripts/build-web-deps.sh | tail -n 1)
cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/web.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DJADE_WEB_DEPS="$prefix" -DJADE_NATIVE_ASSETS="$root/build/assets" \
  -DJADE_NATIVE_WEB_ICONS="$root/build/web_icons" -DJADE_WEB_JOBS="$jobs" >/dev/null
cmake --build build-web -j "$jobs"
echo "web.sh: built in $((SECONDS - start)) s: the site in build-web/site/"

((serve)) || exit 0
exec python3 "$root/web/serve.py" "$root/build-web/site" --port "${JADE_WEB_PORT:-8080}"
