#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tavrik and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_BENCH=OFF >/dev/null
cmake --build build --target tavrik tavrik-check
exec ./build/app/tavrik "$@"
