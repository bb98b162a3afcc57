#!/usr/bin/env bash
# The Windows programs in a real Wine console, read off the screen:
#   wine_console_test.sh WINE_RUN PREFIX V2GEN DUMMYGEN MAKE_SAMPLES WORK
# The banner's Japanese and dummygen's names and errors read right in code pages 437, 932 and
# 65001, and v2gen never waits for a key under cmd.
set -euo pipefail
wine_run=$1 prefix=$2 v2gen=$3 dummygen=$4 make_samples=$5 work=$6
# shellcheck source=tests/console/screen.sh
source "$(dirname "$0")/screen.sh"
cp "$v2gen" "$dummygen" .
"$wine_run" "$prefix" "$make_samples" </dev/null >/dev/null
# The terminal shows what Wine's console writes in the host's character set.
wine="env LANG=C.UTF-8 $wine_run $prefix"

for code_page in 437 932 65001; do
  screen=$(screen_of "v2gen_$code_page" "cd '$work/files' && $wine cmd /c 'chcp $code_page & v2gen.exe'")
  expect_on_screen "$screen" "${lines[v2gen_banner_title]}" "${lines[v2gen_banner_purpose]}" \
    "${lines[v2gen_banner_requirement]}" "${lines[v2gen_banner_files]}" \
    "${lines[v2gen_success_line]}" "[exit 0]" "!${lines[v2gen_wait_line]}"

  screen=$(screen_of "dummygen_$code_page" "cd '$work/files' && $wine cmd /c 'chcp $code_page & \
dummygen.exe セーブ.dat 10 & dummygen.exe café.dat ＦＦ & dummygen.exe ない\\セーブ.dat 1'")
  expect_on_screen "$screen" "$(filled "${lines[dummygen_announcement]}" 10 'セーブ.dat')" \
    "$(filled "${lines[dummygen_invalid_size]}" 'ＦＦ')" "No such file or directory"
done
[ "$(stat -c %s 'セーブ.dat')" = 16 ] || fail "セーブ.dat does not hold 16 bytes"
# Whether a program waits in a console window of its own is tested by console_window_test, which
# starts it as Windows does: Wine gives a program started from a terminal no visible window.
finish console
