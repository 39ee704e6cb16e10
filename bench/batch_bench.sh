#!/usr/bin/env bash
# quillet --decode --all over a trace of 100,000 messages (the sample's seven kinds of message,
# repeated) with the sample database, in text and in JSON, beside merely reading the same trace.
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
messages=${BENCH_MESSAGES:-100000}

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


decoded=$("$bindir/quillet" --decode --all trace.txt | grep -c '^=== line ')
out_bytes=$("$bindir/quillet" --decode --all trace.txt | wc -c)
cat_s=$(best cat trace.txt)
wc_s=$(best wc -l trace.txt)
decode_s=$(best "$bindir/quillet" --decode --all trace.txt)
cat_cpu=$(best_cpu cat trace.txt)
decode_cpu=$(best_cpu "$bindir/quillet" --decode --all trace.txt)
json_bytes=$("$bindir/quillet" --decode --format json --all trace.txt | wc -c)
json_s=$(best "$bindir/quillet" --decode --format json --all trace.txt)
echo "batch_trace_bytes $bytes"
echo "batch_trace_lines $(wc -l <trace.txt)"
echo "batch_messages $decoded"
echo "batch_output_bytes $out_bytes"
echo "batch_cat_seconds $cat_s"
echo "batch_wc_l_seconds $wc_s"
echo "batch_decode_all_seconds $decode_s"
echo "batch_cat_cpu_seconds $cat_cpu"
echo "batch_decode_all_cpu_seconds $decode_cpu"
echo "batch_messages_per_second $(awk -v m="$decoded" -v t="$decode_s" 'BEGIN {printf "%.0f", m / t}')"
echo "batch_messages_per_cpu_second $(awk -v m="$decoded" -v t="$decode_cpu" 'BEGIN {printf "%.0f", m / t}')"
echo "batch_json_output_bytes $json_bytes"
echo "batch_json_decode_all_seconds $json_s"
echo "batch_json_messages_per_second $(awk -v m="$decoded" -v t="$json_s" 'BEGIN {printf "%.0f", m / t}')"
if [ -n "$before" ]; then
  before_s=$(best "$before" --decode --all trace.txt)
  before_cpu=$(best_cpu "$before" --decode --all trace.txt)
  before_json_s=$(best "$before" --decode --format json --all trace.txt)
  echo "batch_before_decode_all_seconds $before_s"
  echo "batch_before_decode_all_cpu_seconds $before_cpu"
  echo "batch_before_messages_per_second $(awk -v m="$decoded" -v t="$before_s" 'BEGIN {printf "%.0f", m / t}')"
  echo "batch_before_messages_per_cpu_second $(awk -v m="$decoded" -v t="$before_cpu" 'BEGIN {printf "%.0f", m / t}')"
  echo "batch_before_json_messages_per_second $(awk -v m="$decoded" -v t="$before_json_s" 'BEGIN {printf "%.0f", m / t}')"
  echo "batch_text_cpu_against_before_percent $(awk -v a="$decode_cpu" -v b="$before_cpu" 'BEGIN {printf "%+.1f", (a / b - 1) * 100}')"
fi
