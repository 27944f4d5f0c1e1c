#!/usr/bin/env bash
# Times tavrik-check on a generated 100 MB transcript with --format lines
# (every finding with its line and column) against --format summary (the
# counts only), in one run on the same file. The target: lines within 1.5x
# summary.
#
#   scripts/bench-lines.sh            (environment: BUILD_DIR, SIZE_MB, BENCH_FILE, RUNS)
#
# The two commands take turns, RUNS times (default 5), and their medians
# count, so that a busy moment of a shared machine weighs on both alike.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-timing.sh

bench_setup lines
compare_turns "--format summary" "--format lines" 1.5
printf '%-44s %d\n' findings "$("$check" --format lines "$file" | wc -l || true)"
