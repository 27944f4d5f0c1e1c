# Timing helpers shared by the benchmark scripts; source it after setting
# `runs`. best_of runs a command `runs` times and the fastest run counts,
# since the machine may be shared; wall_ms and median serve the scripts that
# let two commands take turns and compare their medians.

timing=$(mktemp)
trap 'rm -f "$timing"' EXIT

calc() { awk "BEGIN { print $1 }"; }

# best_of CMD...: prints "wall user+sys peak-KiB" of the fastest run. A
# non-zero exit status is no failure here (tavrik-check exits 1 on findings);
# /usr/bin/time then notes it on a line of its own, so the figures are read
# from the last line.
best_of() {
  local best="" wall user sys rss line
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$timing" "$@" >/dev/null || true
    read -r wall user sys rss < <(tail -n 1 "$timing")
    line="$wall $(calc "$user + $sys") $rss"
    if [ -z "$best" ] || [ "$(calc "$wall < ${best%% *}")" = 1 ]; then best=$line; fi
  done
  echo "$best"
}

# wall_ms CMD...: the wall time of one run in milliseconds, to the tenth
# (time(1) gives hundredths of a second, too coarse for `wc -l`).
wall_ms() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  calc "(${end/,/.} - ${start/,/.}) * 1000"  # whatever the locale's decimal point
}

# median: the median of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench_setup NAME: the Release build of tavrik-check in BUILD_DIR (default
# build-bench) and a generated transcript of SIZE_MB (default 100) in
# BENCH_FILE (default /tmp/tavrik-NAME-SIZEmb.txt), warm in the page cache;
# sets `check`, `file` and `runs` (RUNS, default 5).
bench_setup() {
  local build=${BUILD_DIR:-build-bench} size=${SIZE_MB:-100}
  file=${BENCH_FILE:-${TMPDIR:-/tmp}/tavrik-$1-${size}mb.txt}
  runs=${RUNS:-5}
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target tavrik-check tavrik_make_transcript >/dev/null
  check="$build/cli/tavrik-check"
  [ -f "$file" ] || "$build/bench/cli/tavrik_make_transcript" "$file" "$size"
  cat "$file" >/dev/null # the same warm page cache for every command
}

# compare_turns "BASE OPTIONS" "OPTIONS" TARGET: tavrik-check with each set
# of options on `file`, taking turns `runs` times, timed to the tenth of a
# millisecond; prints both medians with their peak memory and the second
# against the first, next to TARGET.
compare_turns() {
  local base=$1 other=$2 target=$3 base_rss other_rss base_ms other_ms i
  local base_times=() other_times=()
  # shellcheck disable=SC2086 # the options are words
  read -r _ _ base_rss < <(runs=1 best_of "$check" $base "$file")
  # shellcheck disable=SC2086
  read -r _ _ other_rss < <(runs=1 best_of "$check" $other "$file")
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086
    base_times+=("$(wall_ms "$check" $base "$file")")
    # shellcheck disable=SC2086
    other_times+=("$(wall_ms "$check" $other "$file")")
  done
  base_ms=$(printf '%s\n' "${base_times[@]}" | median)
  other_ms=$(printf '%s\n' "${other_times[@]}" | median)
  printf '%-44s %s (%d bytes)\n' text "$file" "$(stat -c %s "$file")"
  printf '%-44s %7.1f ms wall (median of %d), %d MiB peak\n' "tavrik-check $base" "$base_ms" \
    "$runs" "$((base_rss / 1024))"
  printf '%-44s %7.1f ms wall (median of %d), %d MiB peak\n' "tavrik-check $other" "$other_ms" \
    "$runs" "$((other_rss / 1024))"
  printf '%-44s %7.2fx (target: at most %sx)\n' ratio "$(calc "$other_ms / $base_ms")" "$target"
}
