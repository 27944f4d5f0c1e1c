#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them all with full sizes,
# then the comparison with grep. Figures go to standard output.
#
#   bash scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen

for bench in engine/bench_engine results/tavrik_results_bench app/tavrik_app_bench \
             app/tavrik_report_bench counter/tavrik_counter_bench cli/tavrik_cli_bench \
             documents/tavrik_documents_bench engine/bench_fixes app/tavrik_fix_bench; do
  echo "== $bench"
  "$build/bench/$bench"
done

echo "== whole check against grep's extraction"
BUILD_DIR="$build" bash scripts/bench-grep.sh

echo "== tavrik-check --format lines against --format summary"
BUILD_DIR="$build" bash scripts/bench-lines.sh

echo "== tavrik-check --fix against --format summary"
BUILD_DIR="$build" bash scripts/bench-fix.sh

echo "== tavrik-check --checks all against --format lines"
BUILD_DIR="$build" bash scripts/bench-checks.sh
