#!/usr/bin/env bash
# Drives the real tvxcfg in tmux, on a 256-colour and on an 8-colour TERM:
# the screen's text and colours, a prompt, "Quiting..." on row 24, Esc at
# once, Ctrl-C with status 255, termination and crash signals, a window too
# small, and a usable terminal after every end.
#
#   tvxcfg_tmux_test.sh TVXCFG EXAMPLES_DIR
set -uo pipefail
# A cross build's programs start only through the emulator, which the
# command lines this script runs as a sysop would (a shell, cron's line,
# tmux, DOSBox) do not name: the C++ tests run them through it instead.
if [ -n "${TVX_EMULATOR:-}" ]; then
  echo "skipped: cross build, whose programs need $TVX_EMULATOR to start"
  exit 77
fi
tvxcfg=$(realpath "$1")
examples=$(realpath "$2")
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"
on_failure() {
  echo "--- screen:"
  tm capture-pane -p -t s 2>/dev/null | sed 's/^/  /'
}
screen() { tm capture-pane -p -t s; }
colours() { tm capture-pane -p -e -t s; }
row() { screen | sed -n "${1}p"; }
on_screen() { screen | grep -qF -- "$1"; }
off_screen() { ! on_screen "$1"; }
wait_for() { eventually on_screen "$1"; }    # wait_for TEXT: until TEXT shows
wait_gone() { eventually off_screen "$1"; }  # wait_gone TEXT: until TEXT has gone
defaults() { cp "$examples/TVX.CFG" "$work/TVX.CFG"; }
odd_bytes() { printf '\005A.ANS\0\0\0\0\0\0\0\005B.ANS\0\0\0\0\0\0\0\003215'; }
start() {  # start TERM [COLUMNS ROWS]
  tm_new_server
  tm new-session -d -x "${2:-90}" -y "${3:-30}" -s s \
    "cd '$work' && TERM=$1 '$tvxcfg'; echo EXIT=\$?; stty -a | tr ' ' '\n' | grep -E '^-?(icanon|echo|isig|opost)\$' | tr '\n' ' '; echo; exec sleep infinity"
}
# The first entry under the bar: reverse video, whatever resets tmux adds.
bar_on() {  # bar_on ROW LABEL: the entry on ROW under the bar, in reverse video
  colours | sed -n "$1p" | grep -qE $'\e\\[(0;)?7m(\e\\[[0-9;]*m)*'"$2"
}
bar_on_first() { bar_on 3 "Set back to default"; }
# The modes stty prints after the exit line, which may show before them.
modes_shown() { screen | grep -qE "(^| )-?icanon( |$)"; }
sane_after_exit() {
  eventually modes_shown && local modes && modes=$(screen | grep -E "(^| )-?icanon( |$)") &&
    for m in icanon echo isig opost; do grep -qE "(^| )$m( |$)" <<<"$modes" || return 1; done &&
    [ "$(tm display -p -t s '#{cursor_flag}')" = 1 ]
}

for term in xterm-256color linux; do
  defaults
  start "$term"
  check "$term: the screen shows" wait_for "TVX Config"
  check "$term: title" grep -qF "┌────[TVX Config]────┐" <(row 1)
  check "$term: first entry" grep -qF "│Set back to default │" <(row 3)
  check "$term: last entry" grep -qF "│Quit                │" <(row 7)
  check "$term: box bottom" grep -qF "└────────────────────┘" <(row 8)
  if [ "$term" = linux ]; then
    # 8 colours: dark grey is bold black, white is bold white
    check "$term: box in bold black" grep -qF $'\e[1m\e[30m│' <(colours | sed -n 3p)
    check "$term: logo in bold white" grep -qF $'\e[1m\e[37m▀' <(colours | sed -n 1p)
  else
    check "$term: box in bright black" grep -qF $'\e[90m│' <(colours | sed -n 3p)
    check "$term: logo in bright white" grep -qF $'\e[97m▀' <(colours | sed -n 1p)
  fi
  check "$term: bar in reverse" bar_on_first

  # A prompt, and a value typed into it.
  tm send-keys -t s Down Enter
  check "$term: prompt" wait_for "Filename (CR=TVX.ANS):"  # capture drops the last blank
  tm send-keys -t s "NEW.ANS" Enter
  check "$term: the screen comes back" wait_for "│Set back to default │"

  # Esc at the menu: a new pass, with the bar back on the first entry.
  # (How fast it answers is measured by bench/esc_latency.)
  tm send-keys -t s Down Down
  check "$term: bar moved" eventually bar_on 5 "Filename to read"
  tm send-keys -t s Escape
  check "$term: Esc starts a new pass" eventually bar_on_first

  tm send-keys -t s End Enter
  check "$term: quit" wait_for "EXIT=0"
  # A window of 30 rows has room below: the top row stays in view.
  check "$term: Quiting on row 25" grep -qx "Quiting\.\.\." <(row 25)
  check "$term: the top row kept" grep -qF "┌────[TVX Config]────┐" <(row 1)
  check "$term: saved" cmp -s "$work/TVX.CFG" <(printf '\007NEW.ANS\0\0\0\0\0\014TVXFRAME.ANS\003609')
  check "$term: terminal usable after quit" sane_after_exit

  # Ctrl-C at a prompt, after a change: 255, nothing written.
  odd_bytes > "$work/TVX.CFG"
  start "$term"
  wait_for "TVX Config"
  tm send-keys -t s Enter End Up Enter
  wait_for "Areacode (CR=609):"  # the defaults are in place, not yet saved
  tm send-keys -t s C-c
  check "$term: Ctrl-C" wait_for "EXIT=255"
  check "$term: ^C shown" grep -qF "^C" <(row 20)
  check "$term: Ctrl-C wrote nothing" cmp -s "$work/TVX.CFG" <(odd_bytes)
  check "$term: terminal usable after Ctrl-C" sane_after_exit
done

# In a window of 25 rows, as on the PC's screen, Quit's line end scrolls
# the screen up a row (the shell prints nothing after it here).
defaults
tm_new_server
tm new-session -d -x 90 -y 25 -s s "cd '$work' && TERM=xterm-256color '$tvxcfg'; exec sleep infinity"
wait_for "TVX Config"
tm send-keys -t s End Enter
quit_on_24() { row 24 | grep -qx "Quiting\.\.\."; }
check "25 rows: Quiting on row 24" eventually quit_on_24
check "25 rows: the top row scrolled off" grep -qF "│Set back to default │" <(row 2)
# SIGTERM, SIGHUP, SIGQUIT and a crash signal at the menu and at a prompt,
# after a change: the program dies of the signal, TVX.CFG stays as it was,
# and the terminal is usable.
for sig in TERM HUP QUIT SEGV; do
  for place in menu prompt; do
    odd_bytes > "$work/TVX.CFG"
    start xterm-256color
    wait_for "TVX Config"
    # "Set back to default": a change not yet saved, which the prompt shows.
    tm send-keys -t s Enter Down Enter
    wait_for "Filename (CR=TVX.ANS):"
    if [ $place = menu ]; then
      tm send-keys -t s Enter  # an empty answer: back to the menu
      wait_gone "Filename (CR="
    fi
    pid=$(pgrep -P "$(tm display -p -t s '#{pane_pid}')" -x tvxcfg)
    kill -"$sig" "$pid"
    check "SIG$sig at the $place: dies of it" wait_for "EXIT=$((128 + $(kill -l "$sig")))"
    check "SIG$sig at the $place: TVX.CFG unchanged" cmp -s "$work/TVX.CFG" <(odd_bytes)
    check "SIG$sig at the $place: terminal usable" sane_after_exit
  done
done

# Job control in an interactive shell: Ctrl-Z stops the editor with the
# terminal put back for the shell; fg brings it back whole, with working keys.
defaults
tm_new_server
tm new-session -d -x 90 -y 30 -s s "cd '$work' && PS1='ready> ' exec bash --norc --noprofile -i"
wait_for "ready>"
tm send-keys -t s "TERM=xterm-256color '$tvxcfg'" Enter
check "job control: the screen shows" wait_for "TVX Config"
tm send-keys -t s C-z
check "job control: stopped" wait_for "Stopped"
tm send-keys -t s "clear; stty -a | tr ' ' '\n' | grep -E '^-?(icanon|echo|isig)\$' | tr '\n' ' '; echo" Enter
check "job control: the shell has a cooked terminal" eventually bash -c \
  "tmux -L '$(sock)' -f /dev/null capture-pane -p -t s | grep -qE '^icanon echo isig|^isig icanon echo|icanon.*echo'"
tm send-keys -t s "clear; fg" Enter
check "job control: repainted after fg" wait_for "Set back to default"
check "job control: bar on the first entry" eventually bar_on_first
tm send-keys -t s Down
check "job control: keys work after fg" eventually bar_on 4 "Filename to write"
tm send-keys -t s End Enter
wait_for "Quiting..."
tm send-keys -t s "echo EXIT=\$?" Enter  # the status of fg: the editor's
check "job control: quit" wait_for "EXIT=0"
check "job control: nothing saved" cmp -s "$work/TVX.CFG" "$examples/TVX.CFG"

# A window of 80 by 24, as most terminals open: the console's first 24
# rows; at Quit "Quiting..." scrolls into view as on 25 rows, and the
# shell's next line follows it.
defaults
start xterm-256color 80 24
check "80x24: the screen shows" wait_for "TVX Config"
check "80x24: box bottom" grep -qF "└────────────────────┘" <(row 8)
tm send-keys -t s End Enter
check "80x24: quit" wait_for "EXIT=0"
# (The lines the start command prints after it scroll the window further.)
check "80x24: the next line right below Quiting" bash -c \
  "tmux -L '$(sock)' -f /dev/null capture-pane -p -t s | grep -A1 -x 'Quiting\.\.\.' | grep -q '^EXIT=0'"

# Ctrl-C in the menu: the shell's next line starts below the screen.
defaults
start xterm-256color
wait_for "TVX Config"
tm send-keys -t s C-c
check "menu Ctrl-C: ends" wait_for "EXIT=255"
check "menu Ctrl-C: the next line below the screen" bash -c \
  "[ \$(tmux -L '$(sock)' -f /dev/null capture-pane -p -t s | grep -n '^EXIT=255' | cut -d: -f1) -gt 8 ]"

# A window smaller than 80 by 24 asks to be enlarged; the screen comes back.
defaults
start xterm-256color 70 20
check "small: asks for a larger window" wait_for "Please make the window at least 80 columns by 24 rows."
tm resize-window -t s -x 90 -y 30
check "small: screen back after resize" wait_for "TVX Config"
tm send-keys -t s End Enter
check "small: quit" wait_for "EXIT=0"

# Keys typed at the notice are not acted on: these would set AreaCode 999
# and quit unseen. Ctrl-C, after them, still ends the editor, and the
# shell's next line starts at its first column.
defaults
start xterm-256color 70 20
wait_for "Please make the window at least 80 columns by 24 rows."
tm send-keys -t s Down Down Down Enter 9 9 9 Enter End Enter C-c
check "small: keys ignored, Ctrl-C ends it" wait_for "EXIT=255"
check "small: the next line starts clean" bash -c "tmux -L '$(sock)' -f /dev/null capture-pane -p -t s | grep -q '^EXIT=255'"
check "small: Ctrl-C wrote nothing" cmp -s "$work/TVX.CFG" "$examples/TVX.CFG"

summary
