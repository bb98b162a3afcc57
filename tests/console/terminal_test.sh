#!/usr/bin/env bash
# v2gen in a real terminal, read off the screen:
#   terminal_test.sh V2GEN MAKE_SAMPLES WORK
# A terminal whose locale uses UTF-8 shows the banner's Japanese; a pipe, and a terminal in any
# other locale, get the Shift-JIS bytes as ever.
set -euo pipefail
v2gen=$1 make_samples=$2 work=$3
rm -rf "$work"
mkdir -p "$work/files"
source "$(dirname "$0")/screen.sh"
cd "$work/files"
"$make_samples"

start_screen utf8 "cd '$work/files' && LANG=C.UTF-8 LC_ALL= '$v2gen'"
screen=$(wait_for_screen utf8 "[exit")
expect_on_screen "$screen" "$banner_line_2" "$banner_line_3" "Succeed to generate V2 files!" \
  "[exit 0]"
stop_screen utf8

start_screen piped "cd '$work/files' && LANG=C.UTF-8 LC_ALL= '$v2gen' | cat >'$work/piped.txt'"
wait_for_screen piped "[exit 0]" >/dev/null
stop_screen piped
# script gives v2gen a terminal of its own, in the C locale, and keeps what reached it.
(cd "$work/files" && LANG=C LC_ALL=C script -qec "'$v2gen'" /dev/null | tr -d '\r' >"$work/terminal.txt")
for output in piped terminal; do
  if ! iconv -f CP932 -t UTF-8 "$work/$output.txt" | grep -qxF "$banner_line_2"; then
    echo "FAIL: the $output output does not hold banner line 2 in Shift-JIS" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all terminal checks passed"
