# shellcheck shell=bash
# Runs commands in a real terminal (a detached tmux session) and reads the screen, for the console
# tests. Source it after setting work, a folder that it makes anew with the test's files/ in it,
# where the test then is; it needs tmux.
#   screen_of, expect_on_screen    what a command shows, and the checks of it
#   fail, finish                   other checks, and the status of them all
#   lines[NAME], filled FORMAT VALUE...   the programs' lines (tests/support/expected_lines.h)
command -v tmux >/dev/null || { echo "the console tests need tmux (apt-get install tmux)" >&2; exit 1; }
# Read before the cd below; a NAME missing there stops the script that asks for it (set -u). The
# names' letters are listed, since a range such as a-z leaves out the i in a Turkish locale.
declare -A lines
# shellcheck disable=SC2034 # for the scripts that source this one
while IFS='|' read -r name text; do lines[$name]=$text; done < <(sed -n \
  's/^constexpr char \([abcdefghijklmnopqrstuvwxyz0123456789_]*\)\[\] = "\(.*\)";$/\1|\2/p' \
  "${BASH_SOURCE[0]%/*}/../support/expected_lines.h")
# shellcheck disable=SC2059 # the format is the program's line
filled() { printf "$1" "${@:2}"; }

rm -rf "${work:?}"
mkdir -p "$work/files"
cd "$work/files" || exit
screen_socket="v2tools-console-$$"
trap 'tmux -L "$screen_socket" kill-server 2>/dev/null || true' EXIT
# A session that outlives the others keeps the server up: a server whose last session ends exits,
# and a session started just then would meet it dying.
tmux -L "$screen_socket" new-session -d -s keep "sleep 3600"

# screen_of NAME COMMAND: runs COMMAND in a session of its own until "[exit N]" shows its status,
# then prints the screen and ends the session; fails, with the screen, when that takes a minute.
screen_of() {
  local name=$1 script="${work:?}/$1.sh" _ screen
  printf '%s\n' "$2; echo \"[exit \$?]\"; sleep 600" >"$script"
  tmux -L "$screen_socket" new-session -d -s "$name" -x 200 -y 50 "sh '$script'"
  for _ in $(seq 1 240); do
    screen=$(tmux -L "$screen_socket" capture-pane -p -t "$name")
    grep -qF "[exit " <<<"$screen" && break
    sleep 0.25
  done
  tmux -L "$screen_socket" kill-session -t "$name"
  grep -qF "[exit " <<<"$screen" ||
    { printf '"[exit" never showed; the screen of %s:\n%s\n' "$name" "$screen" >&2; return 1; }
  echo "$screen"
}

failures=0
fail() {  # message, then what shows it
  echo "FAIL: $1" >&2
  [ $# -lt 2 ] || printf '%s\n' "${@:2}" >&2
  failures=$((failures + 1))
}

# expect_on_screen SCREEN TEXT...: each TEXT is on the screen, each !TEXT is not.
expect_on_screen() {
  local screen=$1 text
  shift
  for text in "$@"; do
    [ -n "$text" ] || fail "an empty text was looked for on the screen"
    case "$text" in
    !*) ! grep -qF -- "${text#!}" <<<"$screen" ||
      fail "\"${text#!}\" should not be on the screen:" "$screen" ;;
    *) grep -qF -- "$text" <<<"$screen" || fail "\"$text\" is not on the screen:" "$screen" ;;
    esac
  done
}

# finish WHAT: the status of the checks.
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
  echo "all $1 checks passed"
}
