#!/usr/bin/env bash
# Times tavrik-check on a generated 100 MB transcript with --format lines
# (every finding with its line and column) against --format summary (the
# counts only), in one run on the same file. The target: lines within 1.5x
# summary.
#
#   scripts/bench-lines.sh            (environment: BUILD_DIR, SIZE_MB, BENCH_FILE, RUNS)
#
# Each command runs RUNS times (default 3) and the fastest run counts, since
# the machine may be shared.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
size=${SIZE_MB:-100}
file=${BENCH_FILE:-${TMPDIR:-/tmp}/tavrik-lines-${size}mb.txt}
runs=${RUNS:-3}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tavrik-check tavrik_make_transcript >/dev/null
check="$build/cli/tavrik-check"

[ -f "$file" ] || "$build/bench/cli/tavrik_make_transcript" "$file" "$size"
cat "$file" >/dev/null  # the same warm page cache for every command

source scripts/bench-timing.sh

read -r summary_wall _ summary_rss < <(best_of "$check" --format summary "$file")
read -r lines_wall _ lines_rss < <(best_of "$check" --format lines "$file")
findings=$("$check" --format lines "$file" | wc -l || true)

printf 'text                       %s (%d bytes)\n' "$file" "$(stat -c %s "$file")"
printf 'tavrik-check --format summary  %6.2f s wall, %d MiB peak\n' "$summary_wall" \
  "$((summary_rss / 1024))"
printf 'tavrik-check --format lines    %6.2f s wall, %d MiB peak, %d findings\n' "$lines_wall" \
  "$((lines_rss / 1024))" "$findings"
printf 'lines / summary                %6.2fx (target: at most 1.5x)\n' \
  "$(calc "$lines_wall / $summary_wall")"
