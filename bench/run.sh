#!/usr/bin/env bash
# Speed and memory of v2gen and dummygen beside their anchors, as HACKING.md (section Speed and
# memory) tells; ends in failure, naming each, when a figure misses its target (a goal aside).
#   bash bench/run.sh [--deterministic]   (--deterministic: the system calls and instructions of
#                                          a typical run alone, the same on every machine; CI)
# bench/results.txt holds one whole run.
set -euo pipefail
export LC_ALL=C # the figures' decimal point and df's headings, in any locale
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

deterministic=false
case "${1-}" in
--deterministic) deterministic=true ;;
"") ;;
*) echo "usage: bash bench/run.sh [--deterministic]" >&2; exit 2 ;;
esac

tools="strace valgrind"
$deterministic || tools="$tools hyperfine time"
# shellcheck disable=SC2086 # one word per package
sh build.sh --install-only demo $tools

# The release build, with the reference program beside the programs, in a folder of its own.
cmake --preset release -B build/bench -D V2TOOLS_BUILD_BENCH=ON >/dev/null
cmake --build build/bench >/dev/null
v2gen="$root/build/bench/v2gen/v2gen"
dummygen="$root/build/bench/dummygen/dummygen"
reference="$root/build/bench/bench/print_five_lines"

work=$(mktemp -d "$root/build/bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_inputs() {  # folder, size of INITIATE.BIN: a typical run's V1 files, of random bytes, there
  mkdir "$1" && cd "$1"
  head -c 10240 /dev/urandom >SUBSYS_C.ROM && head -c "$2" /dev/urandom >INITIATE.BIN
  head -c 512 /dev/urandom >BOOT_BAS.ROM && head -c 512 /dev/urandom >BOOT_DOS.ROM
}

syscalls() {  # command...: the number of system calls, child processes included
  strace -c -f -o "$work/strace.txt" "$@" >/dev/null
  awk '$NF == "total" { print $4 }' "$work/strace.txt"
}

instructions() {  # command...: instructions executed, as callgrind counts them
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}

peak_kib() {  # command...: peak resident memory in KiB
  /usr/bin/time -f %M -o "$work/time.txt" "$@" >/dev/null
  tail -n 1 "$work/time.txt"
}

mean_seconds() {  # csv file, line: the mean time of that command
  awk -F, -v line="$2" 'NR == line + 1 { printf "%.3f", $2 }' "$1"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The targets, which HACKING.md's table (section Speed and memory) gives too.
more_calls=45 instruction_ratio=2.5 copy_ratio=2 more_kib=256 dd_ratio=1.0 dummygen_kib=4096

missed=""
within() {  # figure, value, limit: whether value is at most limit; a miss is named at the end
  awk -v a="$2" -v b="$3" 'BEGIN { exit !(a <= b) }' || missed="$missed
  $1: $2, target: at most $3"
}
report() {  # ends the run: in failure when a target was missed
  if [ -n "$missed" ]; then
    printf 'missed:%s\n' "$missed" >&2
    exit 1
  fi
  echo "every figure within its target"
  exit 0
}

echo "$(date -u +%F), $(grep -oP "^PRETTY_NAME=\"\K[^\"]*" /etc/os-release), $(nproc) CPUs, $(uname -m)," \
  "$(df -T . | awk 'NR == 2 { print $2 }') disk"
echo "v2gen"
make_inputs "$work/typical" 6144
calls=$(syscalls "$v2gen")
reference_calls=$(syscalls "$reference")
count=$(instructions "$v2gen")
reference_count=$(instructions "$reference")
printf '  system calls, typical run:      %6s   (printing the five lines alone: %s; %s more, target: at most %s more)\n' \
  "$calls" "$reference_calls" "$((calls - reference_calls))" "$more_calls"
printf '  instructions, typical run:      %6s   (printing the five lines alone: %s; ratio %s, target: at most %s)\n' \
  "$count" "$reference_count" "$(ratio "$count" "$reference_count")" "$instruction_ratio"
within "v2gen's system calls more than the printer's" "$((calls - reference_calls))" "$more_calls"
within "v2gen's instructions, ratio to the printer's" "$(ratio "$count" "$reference_count")" "$instruction_ratio"
! $deterministic || report

typical_peak=$(cd "$work/typical" && peak_kib "$v2gen")
make_inputs "$work/large" $((1024 * 1024 * 1024))
large_peak=$(peak_kib "$v2gen")
hyperfine --warmup 1 --runs 5 --style none --export-csv "$work/v2gen.csv" \
  'cat INITIATE.BIN > copy && sync copy' "$v2gen" >/dev/null 2>"$work/hyperfine.log"
cat_time=$(mean_seconds "$work/v2gen.csv" 1)
v2gen_time=$(mean_seconds "$work/v2gen.csv" 2)
printf '  wall time, 1 GiB INITIATE.BIN:  %6s s (cat INITIATE.BIN > copy && sync copy: %s s; ratio %s, target: at most %s)\n' \
  "$v2gen_time" "$cat_time" "$(ratio "$v2gen_time" "$cat_time")" "$copy_ratio"
printf '  peak memory:                    %6s KiB with 1 GiB, %s KiB typical (difference %s KiB, target: at most %s)\n' \
  "$large_peak" "$typical_peak" "$((large_peak - typical_peak))" "$more_kib"
within "v2gen's wall time, ratio to cat and sync" "$(ratio "$v2gen_time" "$cat_time")" "$copy_ratio"
within "v2gen's peak memory with 1 GiB, KiB more than typical" "$((large_peak - typical_peak))" "$more_kib"
rm -rf "$work/large"

echo "dummygen, 0x7FFFFFFF bytes into a new file"
cd "$work"
hyperfine --warmup 1 --runs 5 --style none --prepare 'rm -f dummy.bin' --export-csv "$work/dummygen.csv" \
  'dd if=/dev/zero of=dummy.bin bs=1M count=2147483647 iflag=count_bytes status=none' \
  'fallocate -l 2147483647 dummy.bin' \
  "$dummygen dummy.bin 7FFFFFFF" >/dev/null 2>"$work/hyperfine.log"
dd_time=$(mean_seconds "$work/dummygen.csv" 1)
fallocate_time=$(mean_seconds "$work/dummygen.csv" 2)
dummygen_time=$(mean_seconds "$work/dummygen.csv" 3)
printf '  wall time:                      %6s s (dd bs=1M: %s s, ratio %s, target: at most %s;\n' \
  "$dummygen_time" "$dd_time" "$(ratio "$dummygen_time" "$dd_time")" "$dd_ratio"
printf '                                           fallocate -l: %s s, ratio %s, goal: at most 3)\n' \
  "$fallocate_time" "$(ratio "$dummygen_time" "$fallocate_time")"
within "dummygen's wall time, ratio to dd" "$(ratio "$dummygen_time" "$dd_time")" "$dd_ratio"
rm -f dummy.bin
small_peak=$(peak_kib "$dummygen" dummy.bin 1)
rm -f dummy.bin
if [ "$(df -k --output=avail . | tail -n 1)" -gt $((8 * 1024 * 1024)) ]; then
  big_peak=$(peak_kib "$dummygen" dummy.bin FFFFFFFF)
  printf '  peak memory:                    %6s KiB for 1 byte, %s KiB for 0xFFFFFFFF bytes (target: at most %s, the same)\n' \
    "$small_peak" "$big_peak" "$dummygen_kib"
  within "dummygen's peak memory for 0xFFFFFFFF bytes, KiB" "$big_peak" "$dummygen_kib"
else
  printf '  peak memory:                    %6s KiB for 1 byte (0xFFFFFFFF bytes skipped: under 8 GiB free)\n' \
    "$small_peak"
fi
within "dummygen's peak memory for 1 byte, KiB" "$small_peak" "$dummygen_kib"
report
