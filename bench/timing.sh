# Timing helpers of the benchmark scripts (sourced).

best() {  # best of three wall-clock times of a command, in seconds
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 $best" | awk '{t=$2-$1; if ($3=="" || t<$3) print t; else print $3}')
  done
  printf '%.3f' "$best"
}

# CPU seconds (user and system) of a command, best of three: on a shared machine the wall
# clock also counts the time others hold the processors.
best_cpu() {
  local best=""
  for _ in 1 2 3; do
    local t
    t=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}')
    best=$(echo "$t $best" | awk '{if ($2=="" || $1<$2) print $1; else print $2}')
  done
  printf '%.3f' "$best"
}
