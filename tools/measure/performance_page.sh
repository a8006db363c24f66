#!/bin/bash
# Measures everything docs/performance.md shows and writes the page: the benchmarks the page's
# templates name (build/bench/jade_bench, 3 repetitions each, a fresh TMPDIR so no saved game is
# resumed), the app from outside under Xvfb (app_figures.sh, 5 runs without a sound card and 5 on
# SDL's dummy sound driver), the keys' times to a changed picture (tests/e2e/keys.sh, 5 runs), and
# the side-by-side table with the two peer games when the workplace's peers tool is given. The
# prose is in tools/measure/page/*.md.in (one file a section, in the order of their names); the
# figures go into it through placeholders (performance_page.py says which), so a section's words
# and its numbers come from the same run. Takes some 20 minutes; --quick checks the writer itself
# in seconds (one benchmark, one short run of the main menu in a small window, no keys, no peers).
#
#   tools/measure/performance_page.sh [--quick] [--build DIR] [--assets DIR] [--out FILE]
#                                     [--peers PATH] [--templates DIR] [--keep DIR]
#
# --build: the build folder (build); --assets: the game's assets (the build's); --out: the page
# (docs/performance.md); --peers: the peers tool (else $JADE_PEERS_TOOL; without either the page
# says it was not given); --templates: the prose (tools/measure/page); --keep: a folder that
# gets the run's measurements and logs (else they go with the run). The peers tool installs
# the peer games from Debian when they are missing, which needs root; NO_INSTALL=1 in the
# environment forbids it.
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
quick=0
build=$root/build
out=$root/docs/performance.md
peers_tool=${JADE_PEERS_TOOL:-}
templates=$here/page
assets=""
keep=""
command_line="tools/measure/performance_page.sh $*"

fail() {
  echo "performance_page: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --build) build=$2; shift ;;
    --assets) assets=$2; shift ;;
    --out) out=$2; shift ;;
    --peers) peers_tool=$2; shift ;;
    --templates) templates=$2; shift ;;
    --keep) keep=$2; shift ;;
    *) fail "unknown argument $1 (see the head of $0)" ;;
  esac
  shift
done

jade=$build/jade
bench=$build/bench/jade_bench
assets=${assets:-$build/assets}
watch=$build/tests/e2e/jade_frame_change
for f in "$jade" "$bench"; do [ -x "$f" ] || fail "no $f: build first"; done
[ -d "$assets" ] || fail "no $assets: build first"
command -v python3 > /dev/null || fail "python3 is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/jade-page.XXXXXX") || fail "mktemp"
finish() {
  [ -n "$keep" ] && mkdir -p "$keep" && cp -r "$work"/. "$keep"/
  rm -rf "$work"
}
trap finish EXIT
say() { echo "[$(date -u +%H:%M:%S)] $*" >&2; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

{
  echo "date=$(date -u '+%Y-%m-%d')"
  echo "started=$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "load_before=$(load)"
  echo "command=$command_line"
  echo "sdl=$(pkg-config --modversion sdl2 2> /dev/null || echo unknown)"
} > "$work/meta.txt"

# Benchmarks: exactly those the templates name.
if [ $quick = 1 ]; then
  filter='^BM_CompareEqualDrawLists$'
  bench_args=(--benchmark_min_time=0.01)
  repetitions=1
else
  filter=$(python3 "$here/performance_page.py" filter --templates "$templates") || fail "templates"
  # A benchmark renamed or gone is found now, not after the 20 minutes of measuring.
  "$bench" --benchmark_list_tests > "$work/listed.txt" 2> /dev/null || fail "$bench --benchmark_list_tests failed"
  unknown=$(python3 "$here/performance_page.py" unknown --templates "$templates" --listed "$work/listed.txt")
  [ -z "$unknown" ] || fail "the templates name benchmarks $bench does not have:" $unknown
  bench_args=()
  repetitions=3
fi
echo "bench_repetitions=$repetitions" >> "$work/meta.txt"
say "benchmarks ($repetitions repetitions)"
mkdir "$work/tmp"
TMPDIR=$work/tmp "$bench" --benchmark_filter="$filter" --benchmark_repetitions=$repetitions \
  "${bench_args[@]}" --benchmark_out="$work/bench.json" --benchmark_out_format=json \
  > "$work/bench.log" 2>&1 || fail "the benchmarks failed: $(tail -5 "$work/bench.log")"

# The app from outside.
figures() {
  local audio=$1
  shift
  say "app figures, sound driver: $audio"
  env "$@" JADE_FIGURES_RAW="$work/app-$audio.txt" bash "$here/app_figures.sh" "$jade" "$assets" "$app_runs" \
    > "$work/app-$audio.log" 2>&1 || fail "app_figures.sh ($audio) failed: $(tail -5 "$work/app-$audio.log")"
}
if [ $quick = 1 ]; then
  app_runs=1
  figures none -u SDL_AUDIODRIVER JADE_FIGURES_SIZE=320x240 JADE_FIGURES_RSS_AT=1 JADE_FIGURES_IDLE_FROM=2 \
    JADE_FIGURES_IDLE_SECS=1 JADE_FIGURES_SCREENS=menu JADE_FIGURES_ROUND_TRIPS=0
  keys_runs=0
else
  app_runs=5
  # The round trip always plays its sound on the dummy driver, so it runs with the second set.
  figures none -u SDL_AUDIODRIVER JADE_FIGURES_ROUND_TRIPS=0
  figures dummy SDL_AUDIODRIVER=dummy
  keys_runs=5
  [ -x "$watch" ] || fail "no $watch: build the end-to-end tests first"
  for run in $(seq $keys_runs); do
    say "keys, run $run of $keys_runs"
    bash "$root/tests/e2e/keys.sh" "$jade" "$assets" "$work/keys$run" "$watch" > "$work/keys$run.log" 2>&1 ||
      fail "keys.sh failed: $(tail -5 "$work/keys$run.log")"
    grep '^key ' "$work/keys$run.log" >> "$work/keys.txt"
  done
fi
echo "app_runs=$app_runs" >> "$work/meta.txt"
echo "keys_runs=$keys_runs" >> "$work/meta.txt"

# Side by side: the peers tool runs every game from a clean environment of its own, so the game is
# given its assets through the environment.
if [ $quick = 1 ]; then
  echo "peers=the quick check runs no peers" >> "$work/meta.txt"
elif [ -z "$peers_tool" ]; then
  echo "peers=no peers tool was given" >> "$work/meta.txt"
elif [ ! -r "$peers_tool" ]; then
  echo "peers=the peers tool given ($peers_tool) could not be read" >> "$work/meta.txt"
else
  say "side by side with the peers ($peers_tool)"
  game="env JADE_ASSETS=$assets $jade --size 1280x800"
  if THIRD_CMD="$game --shape 0" THIRD_NAME=jade THIRD_NEW_KEY=n THIRD_HINT_KEY=h \
    FOURTH_CMD="$game" FOURTH_NAME=jade-menu SHOT_DIR='' \
    bash "$peers_tool" > "$work/peers.txt" 2> "$work/peers.log"; then
    :
  else
    echo "peers=the peers tool failed (exit $?: $(tail -1 "$work/peers.log"))" >> "$work/meta.txt"
    rm -f "$work/peers.txt"
  fi
fi

{
  echo "load_after=$(load)"
  echo "ended=$(date -u '+%Y-%m-%d %H:%M UTC')"
} >> "$work/meta.txt"

mode=()
[ $quick = 1 ] && mode=(--quick)
python3 "$here/performance_page.py" write --templates "$templates" --work "$work" --out "$out" "${mode[@]}" ||
  fail "the page was not written"
say "wrote $out"
