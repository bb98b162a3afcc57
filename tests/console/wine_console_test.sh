#!/usr/bin/env bash
# The Windows programs in a real Wine console, read off the screen:
#   wine_console_test.sh WINE_RUN PREFIX V2GEN DUMMYGEN MAKE_SAMPLES WORK
# The banner's Japanese and dummygen's names and errors read right in code pages 437, 932 and
# 65001, and v2gen never waits for a key under cmd.
set -euo pipefail
wine_run=$1 prefix=$2 v2gen=$3 dummygen=$4 make_samples=$5 work=$6
rm -rf "$work"
mkdir -p "$work/files"
# shellcheck source=tests/console/screen.sh
source "$(dirname "$0")/screen.sh"
cd "$work/files"
cp "$v2gen" "$dummygen" .
"$wine_run" "$prefix" "$make_samples" </dev/null >/dev/null
# The terminal shows what Wine's console writes in the host's character set.
wine="env LANG=C.UTF-8 $wine_run $prefix"

for code_page in 437 932 65001; do
  start_screen "v2gen_$code_page" "cd '$work/files' && $wine cmd /c 'chcp $code_page & v2gen.exe'"
  screen=$(wait_for_screen "v2gen_$code_page" "[exit")
  expect_on_screen "$screen" "Korvel File generator for V2 v0.3" "$banner_line_2" "$banner_line_3" \
    "BOOT_BAS.ROM, BOOT_DOS.ROM, SUBSYS_C.ROM" "Succeed to generate V2 files!" "[exit 0]"
  expect_not_on_screen "$screen" "Press any key"
  stop_screen "v2gen_$code_page"

  start_screen "dummygen_$code_page" "cd '$work/files' && $wine cmd /c 'chcp $code_page & \
dummygen.exe セーブ.dat 10 & dummygen.exe café.dat ＦＦ & dummygen.exe ない\\セーブ.dat 1'"
  screen=$(wait_for_screen "dummygen_$code_page" "[exit")
  expect_on_screen "$screen" "Genarating 0x10 bytes of dummy file 'セーブ.dat'." \
    "dummygen: invalid size 'ＦＦ': expected a hexadecimal byte count" "No such file or directory"
  stop_screen "dummygen_$code_page"
done
if [ "$(stat -c %s 'セーブ.dat')" != 16 ]; then
  echo "FAIL: セーブ.dat does not hold 16 bytes" >&2
  failures=$((failures + 1))
fi

# Whether a program waits in a console window of its own is tested by console_window_test, which
# starts it as Windows does: Wine gives a program started from a terminal no visible window.

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all console checks passed"
