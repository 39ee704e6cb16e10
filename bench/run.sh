#!/usr/bin/env bash
# The line index benchmark: builds the index of a big CR LF file, against wc -l on the same file,
# and opens it in the real browse (Ctrl-End to its last line). Usage: bench/run.sh BINDIR
set -euo pipefail
bindir=$(cd "${1:?usage: bench/run.sh BINDIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
data="$here/data"
lines=${BENCH_LINES:-4200000}
big="$data/big.txt"
small="$data/small.txt"
marker="LAST LINE OF THE BENCHMARK FILE"

if [ ! -x "$bindir/index_bench" ]; then
  echo "index_bench is not built: add add_subdirectory(bench) to CMakeLists.txt" >&2
  exit 1
fi
mkdir -p "$data"
trap 'rm -f "$big" "$small"' EXIT

"$bindir/index_bench" generate "$big" "$lines"
"$bindir/index_bench" generate "$small" 1
bytes=$(stat -c %s "$big")
cat "$big" >/dev/null  # into the page cache, for every contender alike

. "$here/timing.sh"

wc_s=$(best wc -l "$big")
wc_lines=$(wc -l <"$big")
index_out=$("$bindir/index_bench" measure "$big")
echo "$index_out"
build_s=$(echo "$index_out" | awk '/^index_build_seconds/ {print $2}')

browse_s="skipped (no tmux)"
draw_s=""
key_s=""
key10k_s=""
if command -v tmux >/dev/null && command -v python3 >/dev/null; then
  draw_s=$(python3 "$here/time_browse.py" open "$bindir/browse" "$small" "$marker")
  browse_s=$(python3 "$here/time_browse.py" open "$bindir/browse" "$big" "$marker")
  # The kernel counts CPU time in ticks of 10 ms: only many keys give a figure per key.
  key_s=$(python3 "$here/time_browse.py" keys "$bindir/browse" "$big" "$marker" 2000)
  # Five times as many keys: a tick is then a fifth of the difference.
  key10k_s=$(python3 "$here/time_browse.py" keys "$bindir/browse" "$big" "$marker" 10000)
fi

echo "file_bytes $bytes"
echo "file_lines $wc_lines"
echo "wc_l_seconds $wc_s"
echo "index_build_over_wc $(awk -v a="$build_s" -v b="$wc_s" 'BEGIN {printf "%.2f", a / b}')"
if [ -n "$draw_s" ]; then
  echo "browse_open_ctrl_end_seconds $browse_s"
  echo "browse_small_file_draw_seconds $draw_s"
  echo "browse_minus_draw_over_wc $(awk -v a="$browse_s" -v d="$draw_s" -v b="$wc_s" 'BEGIN {printf "%.2f", (a - d) / b}')"
  echo "browse_cpu_ms_per_key_in_tmux $(awk -v k="$key_s" 'BEGIN {printf "%.4f", k * 1000}')"
  echo "browse_cpu_ms_per_key_in_tmux_10000_keys $(awk -v k="$key10k_s" 'BEGIN {printf "%.4f", k * 1000}')"
else
  echo "browse_open_ctrl_end_seconds $browse_s"
fi

# Following a file that grows by 10,000 lines a second (F5 in browse), then idle.
if command -v tmux >/dev/null && command -v python3 >/dev/null; then
  echo
  python3 "$here/follow_bench.py" "$bindir/browse" "$data/follow.txt"
fi

# The search benchmark, when it is built.
if [ -x "$here/search_bench.sh" ] && [ -x "$bindir/search_bench" ]; then
  echo
  "$here/search_bench.sh" "$bindir"
fi

# The mode interpreter: a 4 KB message through a description of a few hundred fields, beside
# reading the message's trace lines.
if [ -x "$bindir/mode_bench" ]; then
  echo
  mkdir -p "$data/mode"
  trap 'rm -f "$big" "$small"; rm -rf "$data/mode"' EXIT
  "$bindir/mode_bench" "$data/mode"
fi

# quillet --decode --all over 100,000 messages, beside merely reading the trace.
if [ -x "$here/batch_bench.sh" ] && [ -x "$bindir/quillet" ]; then
  echo
  "$here/batch_bench.sh" "$bindir"
fi
