#!/usr/bin/env bash
# Times the whole check of a generated 100 MB transcript against grep's
# extraction of the three-part timecodes alone, and reports peak memory.
#
#   scripts/bench-grep.sh            (environment: BUILD_DIR, SIZE_MB, BENCH_FILE, RUNS)
#
# Each command runs RUNS times (default 3) and the fastest run counts, since
# the machine may be shared. Note: GNU grep notices that its output is
# /dev/null and stops at the first match, so `grep -o ... > /dev/null` does
# no extraction at all; it is shown for the record, and the comparison uses
# grep with its output piped on (to wc -l, which also counts the matches).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-engine}
size=${SIZE_MB:-100}
file=${BENCH_FILE:-${TMPDIR:-/tmp}/tavrik-bench-${size}mb.txt}
runs=${RUNS:-3}
pattern='[0-9]{2}:[0-9]{2}:[0-9]{2}'

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target tavrik-engine-tool >/dev/null
tool="$build/bench/engine/tavrik-engine-tool"

"$tool" generate "$file" "$size" >/dev/null
cat "$file" >/dev/null  # the same warm page cache for every command

timing=$(mktemp)
trap 'rm -f "$timing"' EXIT

calc() { awk "BEGIN { print $1 }"; }

# best_of CMD...: prints "wall user+sys peak-KiB" of the fastest of $runs runs.
best_of() {
  local best=""
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$timing" "$@" >/dev/null
    read -r wall user sys rss <"$timing"
    line="$wall $(calc "$user + $sys") $rss"
    if [ -z "$best" ] || [ "$(calc "$wall < ${best%% *}")" = 1 ]; then best=$line; fi
  done
  echo "$best"
}

read -r grep_null_wall _ _ < <(best_of grep -oE "$pattern" "$file")
read -r grep_wall grep_cpu _ < <(best_of sh -c "grep -oE '$pattern' '$file' | wc -l")
read -r our_wall our_cpu our_rss < <(best_of "$tool" check "$file")

matches=$(grep -oE "$pattern" "$file" | wc -l)
report=$("$tool" check "$file")
bytes=$(stat -c %s "$file")

printf 'text                          %s (%d bytes)\n' "$file" "$bytes"
printf 'grep -oE ... > /dev/null      %6.2f s wall (stops at the first match)\n' "$grep_null_wall"
printf 'grep -oE ... | wc -l          %6.2f s wall, %6.2f s CPU, %d matches\n' \
  "$grep_wall" "$grep_cpu" "$matches"
printf 'tavrik whole check            %6.2f s wall, %6.2f s CPU (map file + runCheck)\n' \
  "$our_wall" "$our_cpu"
echo "$report" | sed -n 's/^\(timecodes\|runCheck\) */  &/p'
printf 'speed-up over grep            %6.1fx wall, %6.1fx CPU\n' \
  "$(calc "$grep_wall / $our_wall")" "$(calc "$grep_cpu / $our_cpu")"
printf 'peak RSS                      %d MiB = %.2fx the text (the mapped file included)\n' \
  "$((our_rss / 1024))" "$(calc "$our_rss * 1024 / $bytes")"
