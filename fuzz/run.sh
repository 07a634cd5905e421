#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, all at once, each on its own
# corpus (kept between runs) and the seeds that fuzz_seeds writes afresh.
#
#   fuzz/run.sh BUILD_DIR SECONDS
#
# Prints each target's executions and coverage; exits non-zero when any target found
# a crash, a hang, a leak or a sanitizer report (the input is kept under artifacts/).
set -uo pipefail
build=${1:?build directory}
seconds=${2:?seconds per target}
bin=$build/fuzz
work=$bin/run
read -r -a targets < "$bin/targets.txt"

rm -rf "$work/seeds" "$work/logs"
mkdir -p "$work/seeds" "$work/logs" "$work/artifacts"
"$bin/fuzz_seeds" "$work/seeds" > "$work/logs/seeds.txt" || { cat "$work/logs/seeds.txt"; exit 1; }

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t"
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/$t-" \
    "$work/corpus/$t" "$work/seeds/$t" > "$work/logs/$t.txt" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$work/logs/$t.txt
  if wait "${pids[$i]}"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1)
    corpus=$(grep -o 'corp: [0-9]*' "$log" | tail -1)
    printf 'fuzz_%-9s %10s executions  %s  %s  %s\n' "$t" "$execs" "$cov" "$ft" "$corpus"
  else
    failed=1
    echo "fuzz_$t FAILED; the end of its log ($log):"
    grep -v '^#' "$log" | tail -40
  fi
done
if [ "$failed" != 0 ]; then
  echo "Crashing inputs: $work/artifacts"
  exit 1
fi
echo "No crash, hang or sanitizer report in ${#targets[@]} fuzz targets (${seconds} s each)."
