#!/usr/bin/env bash
# Times tavrik-check on a generated 100 MB transcript with --fix
# (every finding with its line and column) against --format summary (the
# counts only), in one run on the same file. The target: lines within 1.5x
# summary.
#
#   scripts/bench-lines.sh            (environment: BUILD_DIR, SIZE_MB, BENCH_FILE, RUNS)
#
# The two commands take turns, RUNS times (default 5), timed to the tenth of
# a millisecond, and their medians count, so that a busy moment of a shared
# machine weighs on both alike.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
size=${SIZE_MB:-100}
file=${BENCH_FILE:-${TMPDIR:-/tmp}/tavrik-fix-${size}mb.txt}
runs=${RUNS:-5}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tavrik-check tavrik_make_transcript >/dev/null
check="$build/cli/tavrik-check"

[ -f "$file" ] || "$build/bench/cli/tavrik_make_transcript" "$file" "$size"
cat "$file" >/dev/null  # the same warm page cache for every command

source scripts/bench-timing.sh

read -r _ _ summary_rss < <(runs=1 best_of "$check" --format summary "$file")
read -r _ _ fix_rss < <(runs=1 best_of "$check" --fix "$file")
diff_lines=$("$check" --fix "$file" | wc -l || true)

summary_times=() fix_times=()
for ((i = 0; i < runs; i++)); do
  summary_times+=("$(wall_ms "$check" --format summary "$file")")
  fix_times+=("$(wall_ms "$check" --fix "$file")")
done
summary_ms=$(printf '%s\n' "${summary_times[@]}" | median)
fix_ms=$(printf '%s\n' "${fix_times[@]}" | median)

printf 'text                           %s (%d bytes)\n' "$file" "$(stat -c %s "$file")"
printf 'tavrik-check --format summary  %7.1f ms wall (median of %d), %d MiB peak\n' "$summary_ms" \
  "$runs" "$((summary_rss / 1024))"
printf 'tavrik-check --fix             %7.1f ms wall (median of %d), %d MiB peak, %d diff lines\n' \
  "$fix_ms" "$runs" "$((fix_rss / 1024))" "$diff_lines"
printf 'fix / summary                  %7.2fx (target: at most 2x)\n' \
  "$(calc "$fix_ms / $summary_ms")"
