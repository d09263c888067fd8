#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS seconds each, JOBS at a time
# (ZAR_FUZZ_JOBS, default 2), after replaying the regression inputs of
# fuzz/regress/<target>. Builds the clang fuzz build first when needed
# (ZAR_FUZZ_BUILD, default build-fuzz). Any crash, leak, hang (over 2
# seconds on one input), sanitizer report or broken target promise fails the
# run; the failing input is left in the build's artifacts/ folder.
#   tests/fuzz.sh SECONDS [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: tests/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
build=$(realpath -m "${ZAR_FUZZ_BUILD:-build-fuzz}")
jobs=${ZAR_FUZZ_JOBS:-2}
all_targets=(report_fuzz zasm_fuzz zrc_fuzz dictionary_fuzz schema_fuzz records_fuzz conversions_fuzz csv_fuzz zarconf_fuzz country_fuzz directory_fuzz tlog_fuzz recover_fuzz)
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DZAR_FUZZ=ON -DZAR_BUILD_TESTS=OFF -DZAR_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" -j "$(( jobs > 6 ? 6 : (jobs < 2 ? 2 : jobs) ))" --target fuzz_targets >/dev/null || {
  echo "fuzz build failed" >&2
  exit 1
}

logs="$build/fuzz-logs"
mkdir -p "$logs" "$build/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
# The targets write their inputs to files in a scratch directory under
# TMPDIR on every execution, and the library truncates, rewrites and closes
# them: on a disk file system that costs more than the work under test, so
# the scratch files go to memory where the machine has a tmpfs for it (in
# a folder of this run's, removed at its end with what a crashed target
# left there). A TMPDIR given by the caller is used as it is.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  if scratch=$(mktemp -d /dev/shm/zarfuzz-run.XXXXXX); then
    trap 'rm -rf "$scratch"' EXIT
    export TMPDIR=$scratch
  fi
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target: the regression inputs, then the timed run on a working copy of
# the seed corpus (the repository's corpus is never written).
run_target() {
  local t=$1 bin="$build/fuzz/$1" log="$logs/$1.log"
  local work="$build/corpus/$t"
  mkdir -p "$work"
  [[ -d fuzz/corpus/$t ]] && cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null
  : >"$log"
  local extra=() asan=$ASAN_OPTIONS
  if [[ -d fuzz/regress/$t ]] && compgen -G "fuzz/regress/$t/*" >/dev/null; then
    if ! ASAN_OPTIONS=$asan "$bin" "${extra[@]}" -timeout=2 -rss_limit_mb=2048 fuzz/regress/"$t"/* >>"$log" 2>&1; then
      echo "FAIL $t: a regression input fails (see $log)"
      return 1
    fi
  fi
  if ! ASAN_OPTIONS=$asan "$bin" "${extra[@]}" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -close_fd_mask=3 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$work" >>"$log" 2>&1; then
    echo "FAIL $t (see $log)"
    return 1
  fi
  local execs rate
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  echo "ok   $t: ${execs:-?} executions in ${seconds}s, ${rate:-?}/s"
}

status=0
pids=()
names=()
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
  names+=("$t")
  if (( ${#pids[@]} >= jobs )); then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
