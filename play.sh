#!/usr/bin/env bash
# Sets everything up, builds the game and starts it. Arguments go to the game (./play.sh --help).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target jade jade_assets
exec build/src/app/jade "$@"
