#!/bin/bash
# The browser tests, non-interactively (CI=true, no terminal, root is fine): installs the test
# driver (puppeteer-core, which drives the system's /usr/bin/chromium and downloads no browser)
# from package-lock.json, builds and runs the platform probes, builds the web game
# (scripts/web.sh --build-only; the library cache makes that quick after the first time) and
# plays it in headless Chromium, then tests its site as the web command serves it (site_test.mjs:
# the files, encodings, installing, tile sets fetched when picked, offline play) and its daily
# results reaching the real jade-scores of the native build/ on another origin (scores_test.mjs).
# Pictures and logs go to build-web-test/.
#
#   tests/web/run.sh              everything
#   tests/web/run.sh --no-build   the game test against the build-web/ already there
#   tests/web/run.sh --platform   the platform probes only (they need no web libraries)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=1
game=1
for arg in "$@"; do
  case "$arg" in
    --no-build) build=0 ;;
    --platform) game=0 ;;
    -h|--help) sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
[[ -x ${CHROMIUM:-/usr/bin/chromium} ]] || { echo "run.sh: no Chromium at ${CHROMIUM:-/usr/bin/chromium} (apt-get install chromium)" >&2; exit 1; }
export NODE_PATH=/usr/share/nodejs   # emcc's JavaScript passes need Debian's acorn
start=$SECONDS

cd "$here"
# Reinstalled only when the lock file changed since the last install.
if [[ ! -f node_modules/.package-lock.json ]] || ! cmp -s package-lock.json node_modules/.jade-lock; then
  npm ci --no-audit --no-fund --loglevel=error < /dev/null
  cp package-lock.json node_modules/.jade-lock
fi

out="$root/build-web-test"
mkdir -p "$out"
bash "$here/platform/build.sh" "$root/build-web-probes" > /dev/null
node "$here/run_platform.mjs" "$root/build-web-probes"
bash "$here/daily/run.sh" "$root/build-web-probes/daily"

if ((game)); then
  ((build)) && bash "$root/scripts/web.sh" --build-only < /dev/null
  node "$here/game_test.mjs" "$root/build-web" "$out"
  node "$here/phone_test.mjs" "$root/build-web" "$out"
  node "$here/site_test.mjs" "$root/build-web/site" "$out"
  node "$here/scores_test.mjs" "$root/build-web" "$root/build" "$out"
fi
echo "run.sh: browser tests passed in $((SECONDS - start)) s"
