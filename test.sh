#!/usr/bin/env bash
# Sets everything up and runs every test: the suite on the normal build, the suite again under
# AddressSanitizer + UBSan, a smoke run of the benchmarks and of the fuzzers, then the web build
# (its libraries come from a cache outside the repository after the first run) and its tests in
# headless Chromium.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
jobs=$(nproc)

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJADE_SANITIZE=ON \
  -DJADE_TOOLS=OFF -DJADE_BENCH=OFF -DJADE_ASSET_DIR="$PWD/build/assets" >/dev/null
cmake --build build-asan -j "$jobs"

echo "== fuzz build"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DJADE_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"

echo "== benchmarks (smoke run)"
if [[ -x build/bench/jade_bench ]]; then
  build/bench/jade_bench --benchmark_min_time=0.01 --benchmark_format=console
fi

echo "== fuzzers (smoke run)"
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [[ -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  corpus="fuzz/corpus/$name"
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
  "$fuzzer" -runs=20000 -max_total_time=30 "$work" >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
  echo "$name: $(grep -E '^Done' "$work.log" || echo ok)"
  rm -rf "$work" "$work.log"
done

echo "== tests under AddressSanitizer + UBSan"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== web build and browser tests"
bash tests/web/run.sh
