#!/usr/bin/env bash
# Times the whole check of a generated 100 MB transcript against grep's
# extraction of the three-part timecodes alone, against `wc -l` (one pass
# over the bytes: the memory-speed limit) and against tavrik-check itself as
# a user runs it, and reports peak memory. With PATHOLOGICAL=1 it also
# checks the texts that are all findings, each against the transcript.
#
#   scripts/bench-grep.sh            (environment: BUILD_DIR, SIZE_MB, BENCH_FILE, RUNS)
#
# Each command runs RUNS times (default 3) and the fastest run counts, since
# the machine may be shared; tavrik-check and `wc -l` take turns and their
# medians count. Note: GNU grep notices that its output is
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
cmake --build "$build" --target tavrik-engine-tool tavrik-check >/dev/null
tool="$build/bench/engine/tavrik-engine-tool"
checker="$build/cli/tavrik-check"

"$tool" generate "$file" "$size" >/dev/null
cat "$file" >/dev/null  # the same warm page cache for every command

source scripts/bench-timing.sh

read -r grep_null_wall _ _ < <(best_of grep -oE "$pattern" "$file")
read -r grep_wall grep_cpu _ < <(best_of sh -c "grep -oE '$pattern' '$file' | wc -l")
read -r our_wall our_cpu our_rss < <(best_of "$tool" check "$file")
read -r _ _ cli_rss < <(best_of "$checker" --format summary "$file")

# tavrik-check against `wc -l`, side by side: the two take turns, RUNS
# times, timed to the tenth of a millisecond (time(1) gives hundredths of a
# second, too coarse for `wc -l`), and the medians count, so that a busy
# moment of the machine weighs on both alike.
wc_times=() cli_times=()
for ((i = 0; i < runs; i++)); do
  wc_times+=("$(wall_ms wc -l "$file")")
  cli_times+=("$(wall_ms "$checker" --format summary "$file")")
done
wc_ms=$(printf '%s\n' "${wc_times[@]}" | median)
cli_ms=$(printf '%s\n' "${cli_times[@]}" | median)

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
printf 'wc -l                         %6.1f ms wall (median of %d)\n' "$wc_ms" "$runs"
printf 'tavrik-check --format summary %6.1f ms wall (median of %d, taking turns with wc -l) = %.1fx wc -l\n' \
  "$cli_ms" "$runs" "$(calc "$cli_ms / ($wc_ms > 0.1 ? $wc_ms : 0.1)")"
printf '  peak RSS %d MiB = %.2fx the text (its own copy of the text included)\n' "$((cli_rss / 1024))" \
  "$(calc "$cli_rss * 1024 / $bytes")"

if [ "${PATHOLOGICAL:-0}" = 1 ]; then
  echo "texts that are all findings (each ${size} MB, after two timecodes):"
  for kind in quotes brackets breaks timecodes oneline spaces; do
    pfile="${TMPDIR:-/tmp}/tavrik-bench-${kind}-${size}mb.txt"
    "$tool" pathological "$pfile" "$size" "$kind" >/dev/null
    cat "$pfile" >/dev/null
    read -r _ _ p_rss < <(best_of "$tool" check "$pfile")
    read -r _ _ c_rss < <(best_of "$checker" --format summary "$pfile")
    # Each text against the transcript, taking turns, medians to the tenth
    # of a millisecond: through the engine alone and through tavrik-check.
    tool_t=() tool_p=() cli_t=() cli_p=()
    for ((i = 0; i < runs; i++)); do
      tool_t+=("$(wall_ms "$tool" check "$file")")
      tool_p+=("$(wall_ms "$tool" check "$pfile")")
      cli_t+=("$(wall_ms "$checker" --format summary "$file")")
      cli_p+=("$(wall_ms "$checker" --format summary "$pfile")")
    done
    tool_t_ms=$(printf '%s\n' "${tool_t[@]}" | median)
    tool_p_ms=$(printf '%s\n' "${tool_p[@]}" | median)
    cli_t_ms=$(printf '%s\n' "${cli_t[@]}" | median)
    cli_p_ms=$(printf '%s\n' "${cli_p[@]}" | median)
    rows=$("$tool" check "$pfile" | sed -n 's/^rows *//p')
    printf '  %-10s %6.1f ms = %.1fx the transcript (%.1f ms), peak RSS %d MiB = %.2fx the text, %s rows (%.1f B/row above the text)\n' \
      "$kind" "$tool_p_ms" "$(calc "$tool_p_ms / $tool_t_ms")" "$tool_t_ms" "$((p_rss / 1024))" \
      "$(calc "$p_rss * 1024 / $bytes")" "$rows" \
      "$(calc "($p_rss * 1024 - $bytes) / ($rows > 0 ? $rows : 1)")"
    printf '  %-10s %6.1f ms = %.1fx the transcript (%.1f ms) with tavrik-check --format summary, peak RSS %d MiB = %.2fx the text (%.1f B/row above 3x)\n' \
      "" "$cli_p_ms" "$(calc "$cli_p_ms / $cli_t_ms")" "$cli_t_ms" "$((c_rss / 1024))" \
      "$(calc "$c_rss * 1024 / $bytes")" \
      "$(calc "($c_rss * 1024 - 3 * $bytes) / ($rows > 0 ? $rows : 1)")"
    rm -f "$pfile"
  done
fi
