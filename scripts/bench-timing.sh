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
