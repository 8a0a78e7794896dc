#!/usr/bin/env bash
# Start-up cost of the whole process, from exec to exit: the release radix against a static C
# program that makes the same two write(2) calls on constant strings (the floor for a program on
# libc) and against /usr/bin/printf printing the same two lines. Prints each one's median time
# and peak resident set, and their ratios to the floor.
#
#   bash bench/startup.sh [runs]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${1:-5000}

source bench/common.sh
install_missing hyperfine hyperfine

cmake --preset release >/dev/null
cmake --build --preset release --target radix >/dev/null

# A copy beside the floor: both files are new in the page cache alike, which the resident set of a
# static program depends on (the kernel maps cached pages around each page fault).
radix=$work/radix
cp build/release/src/radix "$radix"

cat >"$work/floor.c" <<'C'
#include <unistd.h>

int main(void) {
  static const char first[] = "438 666 0666\n";
  static const char second[] = "2748 abc 0xabc 0XABC\n";
  write(1, first, sizeof first - 1);
  write(1, second, sizeof second - 1);
  return 0;
}
C
# Runs a program once with its output thrown away and prints its peak resident set in KiB. The
# count includes what the forked child held before exec, so this wrapper stays static and small.
cat >"$work/peak_rss.c" <<'C'
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t child = fork();
  if (child == 0) {
    dup2(open("/dev/null", O_WRONLY), 1);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return 1;
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
C
cc -O2 -static -o "$work/floor" "$work/floor.c"
cc -O2 -static -o "$work/peak_rss" "$work/peak_rss.c"

lines='438 666 0666\n2748 abc 0xabc 0XABC\n'
names=(floor radix printf)
commands=("$work/floor" "$radix" "/usr/bin/printf '$lines'")
argv_floor=("$work/floor")
argv_radix=("$radix")
argv_printf=(/usr/bin/printf "$lines")

# All three must print the same bytes, or the race means nothing.
want=$(printf "$lines" | od -An -tx1)
for name in "${names[@]}"; do
  declare -n argv="argv_$name"
  if [[ $("${argv[@]}" | od -An -tx1) != "$want" ]]; then
    echo "startup.sh: $name does not print the two lines" >&2
    exit 1
  fi
done

hyperfine_args=(-N --warmup 500 --runs "$runs" --export-csv "$work/times.csv")
for i in "${!names[@]}"; do hyperfine_args+=(-n "${names[$i]}" "${commands[$i]}"); done
hyperfine "${hyperfine_args[@]}"

# The median of 51 runs of each.
for name in "${names[@]}"; do
  declare -n argv="argv_$name"
  for _ in $(seq 51); do "$work/peak_rss" "${argv[@]}"; done | sort -n | sed -n 26p >"$work/$name.rss"
done

echo
awk -F, -v work="$work" '
  NR == 1 { next }
  {
    name[NR] = $1; median[$1] = $4 * 1000
    getline rss[$1] < (work "/" $1 ".rss")
  }
  END {
    printf "%-8s %12s %9s %14s %9s\n", "program", "median (ms)", "vs floor", "peak RSS (KiB)", "vs floor"
    for (i = 2; i <= NR; ++i) {
      n = name[i]
      printf "%-8s %12.3f %8.2fx %14d %8.2fx\n", n, median[n], median[n] / median["floor"], rss[n], rss[n] / rss["floor"]
    }
    printf "\nradix: median %.2fx the floor (target 1.10x), %.2fx printf (target below 1), peak RSS %.2fx the floor (target 1.2x)\n",
      median["radix"] / median["floor"], median["radix"] / median["printf"], rss["radix"] / rss["floor"]
  }' "$work/times.csv"
