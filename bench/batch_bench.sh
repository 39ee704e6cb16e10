#!/usr/bin/env bash
# quillet --decode --all over a trace of 1,000,000 messages (the sample's seven kinds of message,
# repeated) with the sample database, in text and in JSON (and into an SQLite database when the
# program offers that format), on one thread and on 2, 4 and every usable processor, beside merely
# reading the same trace; and the peak memory of each run.
# Usage: bench/batch_bench.sh BINDIR
# BENCH_BEFORE=BINDIR2 also measures BINDIR2's quillet (a build of the commit before a change, say)
# over the same trace in the same run, for figures of before and after from one machine state.
set -euo pipefail
bindir=$(cd "${1:?usage: bench/batch_bench.sh BINDIR}" && pwd)
before=""
if [ -n "${BENCH_BEFORE:-}" ]; then
  before="$(cd "$BENCH_BEFORE" && pwd)/quillet"
fi
here=$(cd "$(dirname "$0")" && pwd)
samples="$bindir/../samples"
work="$here/data/batch"
messages=${BENCH_MESSAGES:-1000000}

if [ ! -f "$samples/SAMPLE.ver" ]; then
  echo "the sample database is not built: make build" >&2
  exit 1
fi
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp "$samples"/SAMPLE.* "$samples/QUILLET.CFG" "$work/"

# The sample's messages run from its first header line to the line before its closing comment;
# each starts at a line that begins with a blank-padded number or with MBID.
awk -v want="$messages" '
  /^    1 SETUP/ { body = 1 }
  /^-- end of capture/ { body = 0 }
  body { lines[n++] = $0 }
  END {
    written = 0
    while (written < want) {
      for (i = 0; i < n && written <= want; i++) {
        if (lines[i] ~ /^( +[0-9]+ |MBID)/) { if (written == want) break; written++ }
        printf "%s\n", lines[i]
      }
    }
  }' "$samples/trace.txt" >"$work/trace.txt"
cd "$work"
bytes=$(stat -c %s trace.txt)
cat trace.txt >/dev/null  # into the page cache, for every contender alike

. "$here/timing.sh"


# The peak resident memory of a command, in KB: GNU time's, else the child's rusage.
peak_kb() {
  if /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || [ -s "$work/peak" ]; then
    tail -n 1 "$work/peak"
  else
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
  fi
}
rate() { awk -v m="$1" -v t="$2" 'BEGIN {printf "%.0f", m / t}'; }

decoded=$("$bindir/quillet" --decode --all --threads 1 trace.txt | grep -c '^=== line ')
out_bytes=$("$bindir/quillet" --decode --all trace.txt | wc -c)
json_bytes=$("$bindir/quillet" --decode --format json --all trace.txt | wc -c)
cat_s=$(best cat trace.txt)
wc_s=$(best wc -l trace.txt)
cat_cpu=$(best_cpu cat trace.txt)
all=$(nproc)  # the processors this process may use, as the program counts them
echo "batch_trace_bytes $bytes"
echo "batch_trace_lines $(wc -l <trace.txt)"
echo "batch_messages $decoded"
echo "batch_usable_processors $all"
echo "batch_output_bytes $out_bytes"
echo "batch_json_output_bytes $json_bytes"
echo "batch_cat_seconds $cat_s"
echo "batch_cat_messages_per_second $(rate "$decoded" "$cat_s")"
echo "batch_wc_l_seconds $wc_s"
echo "batch_cat_cpu_seconds $cat_cpu"

formats="text json"
# The SQLite output, once the program has it.
if "$bindir/quillet" --help 2>&1 | grep -q 'sqlite'; then formats="$formats sqlite"; fi
# A database is made anew for every run: a second run into the same file adds to it.
decode() {
  rm -f "$work/out.db"
  "$bindir/quillet" "$@"
}
counts=1
for threads in 2 4; do [ "$threads" -lt "$all" ] && counts="$counts $threads"; done
[ "$all" -gt 1 ] && counts="$counts $all"
for format in $formats; do
  case $format in
    text) args=(--decode --all) ;;
    json) args=(--decode --all --format json) ;;
    sqlite) args=(--decode --all --format sqlite --output "$work/out.db") ;;
  esac
  one_s=""
  for threads in $counts; do
    label=$([ "$threads" = "$all" ] && [ "$all" -gt 1 ] && echo all || echo "$threads")
    s=$(best decode "${args[@]}" --threads "$threads" trace.txt)
    [ "$threads" = 1 ] && one_s=$s
    echo "batch_${format}_threads_${label}_seconds $s"
    echo "batch_${format}_threads_${label}_messages_per_second $(rate "$decoded" "$s")"
    if [ "$label" = all ]; then
      echo "batch_${format}_all_threads_over_one $(awk -v a="$one_s" -v b="$s" 'BEGIN {printf "%.2f", a / b}')"
    fi
    if [ "$threads" = 1 ] || [ "$label" = all ]; then
      rm -f "$work/out.db"
      echo "batch_${format}_threads_${label}_peak_kb $(peak_kb "$bindir/quillet" "${args[@]}" --threads "$threads" trace.txt)"
    fi
  done
  if [ "$format" = text ]; then
    decode_cpu=$(best_cpu decode "${args[@]}" --threads 1 trace.txt)
    echo "batch_decode_all_cpu_seconds $decode_cpu"
  fi
done
# From standard input through a pipe, every thread: memory bounded by the window, not the trace.
echo "batch_json_stdin_peak_kb $(peak_kb sh -c "cat trace.txt | exec '$bindir/quillet' --decode --format json -")"
# Another build over the same trace (one that may predate --threads: it decodes on one thread).
if [ -n "$before" ]; then
  before_s=$(best "$before" --decode --all trace.txt)
  before_cpu=$(best_cpu "$before" --decode --all trace.txt)
  before_json_s=$(best "$before" --decode --format json --all trace.txt)
  echo "batch_before_decode_all_seconds $before_s"
  echo "batch_before_decode_all_cpu_seconds $before_cpu"
  echo "batch_before_messages_per_second $(rate "$decoded" "$before_s")"
  echo "batch_before_messages_per_cpu_second $(rate "$decoded" "$before_cpu")"
  echo "batch_before_json_messages_per_second $(rate "$decoded" "$before_json_s")"
  echo "batch_text_cpu_against_before_percent $(awk -v a="$decode_cpu" -v b="$before_cpu" 'BEGIN {printf "%+.1f", (a / b - 1) * 100}')"
fi
