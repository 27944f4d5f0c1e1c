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

build=${BUILD_DIR:-build-bench}
size=${SIZE_MB:-100}
file=${BENCH_FILE:-${TMPDIR:-/tmp}/tavrik-lines-${size}mb.txt}
runs=${RUNS:-5}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target tavrik-check tavrik_make_transcript >/dev/null
check="$build/cli/tavrik-check"

[ -f "$file" ] || "$build/bench/cli/tavrik_make_transcript" "$file" "$size"
cat "$file" >/dev/null  # the same warm page cache for every command

source scripts/bench-timing.sh

read -r _ _ lines_rss < <(runs=1 best_of "$check" --format lines "$file")
read -r _ _ checks_rss < <(runs=1 best_of "$check" --format lines --checks all "$file")
extra=$("$check" --format lines --checks all "$file" |
  grep -c -E '^[^:]*:[0-9]+:[0-9]+: (typo|density|other-form):' || true)

lines_times=() checks_times=()
for ((i = 0; i < runs; i++)); do
  lines_times+=("$(wall_ms "$check" --format lines "$file")")
  checks_times+=("$(wall_ms "$check" --format lines --checks all "$file")")
done
lines_ms=$(printf '%s\n' "${lines_times[@]}" | median)
checks_ms=$(printf '%s\n' "${checks_times[@]}" | median)

printf 'text                                  %s (%d bytes)\n' "$file" "$(stat -c %s "$file")"
printf 'tavrik-check --format lines           %7.1f ms wall (median of %d), %d MiB peak\n' \
  "$lines_ms" "$runs" "$((lines_rss / 1024))"
printf 'tavrik-check --format lines --checks all %7.1f ms wall (median of %d), %d MiB peak, %d findings of theirs\n' \
  "$checks_ms" "$runs" "$((checks_rss / 1024))" "$extra"
printf 'checks / lines                        %7.2fx (target: at most 1.5x)\n' \
  "$(calc "$checks_ms / $lines_ms")"
