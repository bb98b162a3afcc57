#!/usr/bin/env bash
# The programs in a real terminal, read off the screen:
#   terminal_test.sh V2GEN DUMMYGEN MAKE_SAMPLES WORK
# A terminal whose locale uses UTF-8 shows the banner's Japanese, also when that locale is not
# installed; a pipe, and a terminal in any other locale, get the Shift-JIS bytes as ever. Control
# characters in a name show as '?' on a terminal and reach a file or pipe unchanged.
set -euo pipefail
v2gen=$1 dummygen=$2 make_samples=$3 work=$4
# shellcheck source=tests/console/screen.sh
source "$(dirname "$0")/screen.sh"
"$make_samples"

# The first of LC_ALL, LC_CTYPE and LANG that is set and not empty names the locale, whose codeset
# ends at a modifier; xx_XX is installed nowhere.
no_locale="env -u LC_ALL -u LC_CTYPE -u LANG"
utf8_locales=("LANG=C.UTF-8" "LANG=xx_XX.UTF-8" "LC_CTYPE=xx_XX.utf8 LANG=C" "LC_ALL=xx_XX.UTF-8 LANG=C"
  "LC_ALL= LANG=C.UTF-8" "LANG=xx_XX.UTF-8@euro")
for at in "${!utf8_locales[@]}"; do
  screen=$(screen_of "utf8_$at" "cd '$work/files' && $no_locale ${utf8_locales[$at]} '$v2gen'")
  expect_on_screen "$screen" "${lines[v2gen_banner_purpose]}" "${lines[v2gen_banner_requirement]}" \
    "${lines[v2gen_success_line]}" "[exit 0]"
done
screen=$(screen_of not_utf8 "cd '$work/files' && $no_locale LC_ALL=C LANG=C.UTF-8 '$v2gen'")
expect_on_screen "$screen" "!${lines[v2gen_banner_requirement]}"

# ESC ] 2 ; retitles the window, ESC [ 2 J clears the screen: neither may reach the terminal.
name=$'x\e]2;TITLE\a\e[2Jy.dat'
shown='x?]2;TITLE??[2Jy.dat'
screen=$(screen_of controls "cd '$work/files' && echo before && $no_locale LANG=C.UTF-8 '$dummygen' \
\"\$(printf 'x\\033]2;TITLE\\007\\033[2Jy.dat')\" 10 && $no_locale LANG=C.UTF-8 '$dummygen' x.dat \
\"\$(printf '\\302\\2332J\\033[2J')\"")
expect_on_screen "$screen" "before" "$(filled "${lines[dummygen_announcement]}" 10 "$shown")" \
  "$(filled "${lines[dummygen_invalid_size]}" '?2J?[2J')" "[exit 255]"
[ "$(stat -c %s "$work/files/$name")" = 16 ] || fail "the name with control characters did not make its file"
"$dummygen" "$name" 10 | cmp -s - <(filled "${lines[dummygen_announcement]}\n" 10 "$name") ||
  fail "a pipe does not get the name's bytes unchanged"

screen=$(screen_of piped "cd '$work/files' && LANG=C.UTF-8 LC_ALL= '$v2gen' | cat >'$work/piped.txt'")
expect_on_screen "$screen" "[exit 0]"
# script gives v2gen a terminal of its own, in the C locale, and keeps what reached it.
(cd "$work/files" && LANG=C LC_ALL=C script -qec "'$v2gen'" /dev/null | tr -d '\r' >"$work/terminal.txt")
# What reaches a UTF-8 terminal, byte for byte (a screen would hide a stray byte): a C1 control
# as one '?' with nothing of it left, and a name's characters, whose bytes may be those of C1 in
# an 8-bit set, unchanged.
(cd "$work/files" && $no_locale LANG=C.UTF-8 SHELL=/bin/sh script -qec "'$dummygen' x.dat \"\$(printf '\\302\\2332J')\"; \
'$dummygen' セーブ.dat 10" /dev/null | tr -d '\r' >"$work/utf8_terminal.txt")
filled "${lines[dummygen_invalid_size]}\n${lines[dummygen_announcement]}\n" '?2J' 10 'セーブ.dat' |
  cmp -s - "$work/utf8_terminal.txt" || fail "a UTF-8 terminal got other bytes:" "$(od -c "$work/utf8_terminal.txt")"
for output in piped terminal; do
  iconv -f CP932 -t UTF-8 "$work/$output.txt" | grep -qxF "${lines[v2gen_banner_purpose]}" ||
    fail "the $output output does not hold banner line 2 in Shift-JIS"
done
finish terminal
