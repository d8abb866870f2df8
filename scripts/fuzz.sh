#!/usr/bin/env bash
# Runs every libFuzzer target of the native-asan build (or the named ones) for SECONDS each, over
# its committed corpus (tests/fuzz/*_corpus), and prints per fuzzer the executions and the coverage
# of libFuzzer's final status line.
#
#   scripts/fuzz.sh [-j JOBS] SECONDS [FUZZER...]
#
# Builds the fuzz targets first when they are missing or out of date. New inputs go to
# build/native-asan/fuzz/<fuzzer>/corpus (kept between runs, never committed); a crash, leak,
# timeout or out-of-memory input is kept in build/native-asan/fuzz/<fuzzer>/artifacts/ and makes
# the script exit non-zero. JOBS fuzzers run at a time (1 by default); the full log of each run is
# build/native-asan/fuzz/<fuzzer>/log. On a shared machine run it under `nice -n 10`.
set -uo pipefail

ORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$ORVEL_ROOT/build/native-asan"
jobs=1

usage() { echo "usage: scripts/fuzz.sh [-j JOBS] SECONDS [FUZZER...]" >&2; exit 2; }
while getopts "j:" option; do
  case $option in
    j) jobs=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
seconds=$1
shift
[[ $seconds =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ ]] || usage

# Configure once; the build below reconfigures by itself when CMake files change. Each fuzzer
# target leaves a description (executable, then committed corpus folder) in $build/fuzzers/.
cd "$ORVEL_ROOT" || exit 1
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -d "$build/fuzzers" ]; then
  cmake --preset native-asan >/dev/null || exit 1
fi
all=()
for description in "$build"/fuzzers/*.txt; do
  [ -f "$description" ] && all+=("$(basename "$description" .txt)")
done
[ ${#all[@]} -gt 0 ] || { echo "fuzz: no fuzz targets in $build (is ORVEL_FUZZ on?)" >&2; exit 1; }
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -f "$build/fuzzers/$name.txt" ] || { echo "fuzz: no fuzzer '$name' (have: ${all[*]})" >&2; exit 2; }
  done
  selected=("$@")
else
  selected=("${all[@]}")
fi
cmake --build "$build" --target "${selected[@]}" || exit 1

# run_one <fuzzer>: one run; its exit status is libFuzzer's.
run_one() {
  local name=$1 executable seeds out
  { read -r executable; read -r seeds; } <"$build/fuzzers/$name.txt"
  out="$build/fuzz/$name"
  mkdir -p "$out/corpus" "$out/artifacts"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} "$executable" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/" "$out/corpus" ${seeds:+"$seeds"} >"$out/log" 2>&1
}

# report <fuzzer> <status>: one summary line from the log, plus the kept input after a failure.
report() {
  local name=$1 status=$2 log executions last cov ft corpus
  log="$build/fuzz/$name/log"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")
  printf '%-20s executions %-10s cov %-6s ft %-6s corpus %-8s %s\n' "$name" "${executions:-?}" "${cov:-?}" \
    "${ft:-?}" "${corpus:-?}" "$([ "$status" = 0 ] && echo ok || echo "FAILED (exit $status)")"
  if [ "$status" != 0 ]; then
    grep -E 'ERROR:|^SUMMARY|Test unit written to' "$log" | sed 's/^/    /'
    echo "    log: $log"
  fi
}

echo "fuzz: ${#selected[@]} fuzzer(s), $seconds s each, $jobs at a time"
failed=0
declare -A running=()  # process id -> fuzzer
finish_one() {  # waits for any running fuzzer and reports it
  local pid status
  wait -n -p pid "${!running[@]}"
  status=$?
  report "${running[$pid]}" "$status"
  [ "$status" = 0 ] || failed=1
  unset "running[$pid]"
}
for name in "${selected[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do finish_one; done
  run_one "$name" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done
exit $failed
