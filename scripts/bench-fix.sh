#!/usr/bin/env bash
# Times tavrik-check on a generated 100 MB transcript with --fix (the
# corrections as a unified diff) against --format summary (the counts only),
# in one run on the same file. The target: fix within 2x summary.
#
#   scripts/bench-fix.sh              (environment: BUILD_DIR, SIZE_MB, BENCH_FILE, RUNS)
#
# The two commands take turns, RUNS times (default 5), and their medians
# count, so that a busy moment of a shared machine weighs on both alike.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-timing.sh

bench_setup fix
compare_turns "--format summary" "--fix" 2
printf '%-44s %d\n' "diff lines" "$("$check" --fix "$file" | wc -l || true)"
