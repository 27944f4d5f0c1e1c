#!/usr/bin/env bash
# Times tavrik-check on a generated 100 MB transcript with --format lines
# and --checks all (the likely typos, speech density, timecodes in another
# form) against --format lines without them, in one run on the same file.
# The target: the checks within 1.5x lines.
#
#   scripts/bench-checks.sh           (environment: BUILD_DIR, SIZE_MB, BENCH_FILE, RUNS)
#
# The two commands take turns, RUNS times (default 5), and their medians
# count, so that a busy moment of a shared machine weighs on both alike.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-timing.sh

bench_setup lines
compare_turns "--format lines" "--format lines --checks all" 1.5
printf '%-44s %d\n' "findings of the checks" "$("$check" --format lines --checks all "$file" |
  grep -c -E '^[^:]*:[0-9]+:[0-9]+: (typo|density|other-form):' || true)"
