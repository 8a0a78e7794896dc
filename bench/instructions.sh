#!/usr/bin/env bash
# Instructions per line for each contender of radix_print_bench, counted by callgrind inside the
# benchmark's own loop, which the machine's load does not sway the way it sways times. Prints each
# one's count and the ratios to the to_chars floor.
#
#   bash bench/instructions.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

source bench/common.sh
install_missing valgrind valgrind

cmake --preset bench >/dev/null
cmake --build --preset bench --target radix_print_bench >/dev/null

# Each contender's loop is the function its benchmark runs; only the instructions inside it count.
declare -A loop_functions=(
  [facility]='*facility<*, false>*'
  [facility_run_time]='*facility<*, true>*'
  [snprintf]='*into_stack_buffer<*with_snprintf*'
  [to_chars]='*into_stack_buffer<*by_hand*'
)

iterations=100000

count() {  # line contender: instructions per iteration
  local out=$work/callgrind.out
  RADIX_BENCH_ITERATIONS=$iterations valgrind --tool=callgrind --callgrind-out-file="$out" \
    --toggle-collect="${loop_functions[$2]}" \
    build/bench/bench/radix_print_bench --benchmark_filter="^$1/$2/iterations:" >/dev/null 2>&1
  local total
  total=$(callgrind_annotate "$out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  echo $((total / iterations))
}

for line in octal_line hex_line; do
  floor=$(count "$line" to_chars)
  for contender in facility facility_run_time snprintf; do
    n=$(count "$line" "$contender")
    awk -v l="$line" -v c="$contender" -v n="$n" -v f="$floor" \
      'BEGIN { printf "%-11s %-18s %6d instructions  %5.2fx the floor (%d)\n", l, c, n, n / f, f }'
  done
done
