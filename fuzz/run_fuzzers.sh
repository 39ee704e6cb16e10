#!/usr/bin/env bash
# Runs fuzz targets for a number of seconds each and prints one line per target: its name,
# executions, coverage features and whether it found anything. Exits non-zero when any target
# crashed, leaked, hung, ran out of memory or reported.
#
#   run_fuzzers.sh [--short] BIN_DIR WORK_DIR SECONDS [TARGET...]
#
# Each target starts from its seeds and regression inputs in fuzz/corpus/TARGET (only read) and
# keeps what it finds in WORK_DIR/corpus/TARGET; a faulting input is written to
# WORK_DIR/artifacts/TARGET/ and the whole log to WORK_DIR/logs/TARGET.log. --short (make test)
# also caps the executions. Without targets every *_fuzzer in BIN_DIR runs, side by side.
# FORKS=N in the environment runs N processes per target (libFuzzer's fork mode).
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
short=0
if [[ "${1:-}" == "--short" ]]; then
  short=1
  shift
fi
if (($# < 3)); then
  echo "usage: $0 [--short] BIN_DIR WORK_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
bin="$1" work="$2" seconds="$3"
shift 3
# Absolute, since a target may change its current directory.
mkdir -p "$work"
bin="$(cd "$bin" && pwd)" work="$(cd "$work" && pwd)"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "$0: SECONDS must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi

run_one() {
  local name="$1"
  local program="$bin/${name}_fuzzer"
  local corpus="$work/corpus/$name" artifacts="$work/artifacts/$name" log="$work/logs/$name.log"
  if [[ ! -x "$program" ]]; then
    echo "$name: no program $program"
    return 1
  fi
  mkdir -p "$corpus" "$artifacts" "$work/logs"
  local flags=()
  [[ -f "$here/$name.flags" ]] && read -r -a flags <"$here/$name.flags"
  ((short)) && flags+=(-runs=300000)
  local forks="${FORKS:-1}"
  ((forks > 1)) && flags+=(-fork="$forks")
  local before
  before=$(find "$artifacts" -type f | wc -l)
  # Scratch files in memory when it can: the targets write a file per input.
  local scratch="${TMPDIR:-/tmp}"
  [[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
  TMPDIR="$scratch" ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
    "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${flags[@]}" "$corpus" "$here/corpus/$name" >"$log" 2>&1
  local status=$?
  local executions features found after
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  # Fork mode reports only its running totals, in lines of their own ("#N: cov: C ft: F ...");
  # the output of its processes comes in between.
  if [[ -z "$executions" ]]; then
    local total
    total=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -n 1)
    executions=$(sed -n 's/^#\([0-9]*\): .*/\1/p' <<<"$total")
    features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$total")
  fi
  after=$(find "$artifacts" -type f | wc -l)
  if ((status == 0 && after == before)); then
    found="found nothing"
  else
    found="FOUND A FAULT (exit $status; see $log and $artifacts/)"
    # The report itself, for the test log.
    grep -m 3 -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|.*runtime error)' "$log" | sed 's/^/    /'
  fi
  printf '%s: %s executions, %s features, %s\n' "$name" "${executions:-0}" "${features:-0}" "$found"
  [[ "$found" == "found nothing" ]]
}

targets=("$@")
if ((${#targets[@]} == 0)); then
  for program in "$bin"/*_fuzzer; do
    [[ -x "$program" ]] && targets+=("$(basename "$program" _fuzzer)")
  done
fi
if ((${#targets[@]} == 0)); then
  echo "$0: no fuzz targets in $bin" >&2
  exit 2
fi

# Side by side, each line printed when its target ends; the exit status counts the failures.
pids=()
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=$((failed + 1))
done
if ((failed)); then
  echo "$failed of ${#targets[@]} fuzz targets found a fault" >&2
  exit 1
fi
