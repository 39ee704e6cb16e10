#!/usr/bin/env bash
# The browser's search against grep on a generated capture-like file of 320 MiB, for texts
# that do not occur in it: exact case against grep -c -F, any case against grep -c -i -F.
# Usage: bench/search_bench.sh BIN_DIR   (BIN_DIR holds search_bench)
set -euo pipefail

bin=${1:?usage: search_bench.sh BIN_DIR}
driver="$bin/search_bench"
[ -x "$driver" ] || { echo "search_bench: $driver not built" >&2; exit 1; }

file=$(mktemp "${TMPDIR:-/tmp}/quillet-search-bench-XXXXXX")
trap 'rm -f "$file"' EXIT
texts=("Overflow in slot 777" "xyzzy")
megabytes=320
runs=5

"$driver" generate "$file" "$megabytes"
cat "$file" >/dev/null  # every contender reads from the page cache
for text in "${texts[@]}"; do
  if [ "$(LC_ALL=C grep -c -i -F "$text" "$file" || true)" != 0 ]; then
    echo "search_bench: \"$text\" occurs in the generated file" >&2
    exit 1
  fi
done

now() { date +%s.%N; }
# Best wall-clock time of $runs runs of a command, in seconds.
best() {
  local best="" start end t
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" >/dev/null || true
    end=$(now)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%.3f' "$best"
}

size=$(stat -c %s "$file")
echo "absent texts in a file of $size bytes, best of $runs runs, grep with LC_ALL=C"
status=0
compare() {
  local text=$1 label=$2 mode=$3
  shift 3
  local g s ratio verdict
  g=$(best env LC_ALL=C grep -c "$@" -- "$text" "$file")
  s=$(best "$driver" search "$file" "$text" "$mode")
  ratio=$(awk -v s="$s" -v g="$g" 'BEGIN { print s / g }')
  verdict=ok
  if awk -v r="$ratio" 'BEGIN { exit !(r > 2) }'; then verdict="SLOWER THAN 2x"; status=1; fi
  printf '%-22s %-9s grep %-6s %6.3f s   browser search %6.3f s   ratio %.2f  %s\n' "\"$text\"" "$label" "$*" "$g" "$s" \
    "$ratio" "$verdict"
}
for text in "${texts[@]}"; do
  compare "$text" "exact" exact -F
  compare "$text" "any case" anycase -i -F
done

# The same searches in the real browse in tmux, keys S or F, the text and Enter until
# "Not Found" shows; less the same on a two-line file (the dialog, the keys, tmux).
if command -v tmux >/dev/null && command -v python3 >/dev/null; then
  here=$(cd "$(dirname "$0")" && pwd)
  small=$(mktemp "${TMPDIR:-/tmp}/quillet-search-small-XXXXXX")
  trap 'rm -f "$file" "$small"' EXIT
  printf 'first line\r\nsecond line\r\n' >"$small"
  echo
  echo "the same in browse in tmux (S or F, the text, Enter until Not Found; less a two-line file)"
  in_tmux() {
    local text=$1 label=$2 mode=$3
    shift 3
    local g b d net ratio
    g=$(best env LC_ALL=C grep -c "$@" -- "$text" "$file")
    b=$(python3 "$here/time_browse.py" search "$bin/browse" "$file" "$text" "$mode" "$runs")
    d=$(python3 "$here/time_browse.py" search "$bin/browse" "$small" "$text" "$mode" "$runs")
    net=$(awk -v b="$b" -v d="$d" 'BEGIN { print b - d }')
    ratio=$(awk -v s="$net" -v g="$g" 'BEGIN { print s / g }')
    printf '%-22s %-9s grep %-6s %6.3f s   browse %6.3f s - %6.3f s = %6.3f s   ratio %.2f\n' "\"$text\"" "$label" \
      "$*" "$g" "$b" "$d" "$net" "$ratio"
  }
  for text in "${texts[@]}"; do
    in_tmux "$text" "exact" exact -F
    in_tmux "$text" "any case" anycase -i -F
  done
fi
exit $status
