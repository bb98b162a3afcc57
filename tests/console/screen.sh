# shellcheck shell=bash
# Runs commands in a real terminal (a detached tmux session) and reads the screen, for the console
# tests. Source it after setting work, the folder for the sessions' scripts; it needs tmux.
#   start_screen NAME COMMAND...   starts COMMAND in a new session; "[exit N]" shows when it ends
#   wait_for_screen NAME TEXT      waits up to a minute for TEXT on the screen, then prints it
#   stop_screen NAME               ends the session
command -v tmux >/dev/null || { echo "the console tests need tmux (apt-get install tmux)" >&2; exit 1; }

screen_socket="v2tools-console-$$"
trap 'tmux -L "$screen_socket" kill-server 2>/dev/null || true' EXIT
# A session that outlives the others keeps the server up: a server whose last session ends exits,
# and a session started just then would meet it dying.
tmux -L "$screen_socket" new-session -d -s keep "sleep 3600"

start_screen() {
  local name=$1
  shift
  local script="${work:?}/$name.sh"
  printf '%s\n' "$*; echo \"[exit \$?]\"; sleep 600" >"$script"
  tmux -L "$screen_socket" new-session -d -s "$name" -x 200 -y 50 "sh '$script'"
}

screen_text() { tmux -L "$screen_socket" capture-pane -p -t "$1"; }

wait_for_screen() {
  local _
  for _ in $(seq 1 240); do
    if screen_text "$1" | grep -qF -- "$2"; then
      screen_text "$1"
      return 0
    fi
    sleep 0.25
  done
  echo "\"$2\" never showed; the screen of $1:" >&2
  screen_text "$1" >&2
  return 1
}

stop_screen() { tmux -L "$screen_socket" kill-session -t "$1"; }

failures=0
# expect_on_screen SCREEN TEXT...: each TEXT is on the screen.
expect_on_screen() {
  local screen=$1
  shift
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$screen"; then
      echo "FAIL: \"$text\" is not on the screen:" >&2
      echo "$screen" >&2
      failures=$((failures + 1))
    fi
  done
}

expect_not_on_screen() {
  local screen=$1
  shift
  for text in "$@"; do
    if grep -qF -- "$text" <<<"$screen"; then
      echo "FAIL: \"$text\" should not be on the screen:" >&2
      echo "$screen" >&2
      failures=$((failures + 1))
    fi
  done
}

# The banner's Japanese lines, for the scripts that source this one.
# shellcheck disable=SC2034
banner_line_2="このプログラムは、Korvel V1用のファイルから、V2に必要なファイルを作り出すプログラムです"
# shellcheck disable=SC2034
banner_line_3="同じディレクトリに、V1用の以下のファイルが必要です"
