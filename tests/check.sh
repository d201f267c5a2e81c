# Shared by the shell tests: check NAME COMMAND... counts a pass or a
# failure; summary prints the closing line and fails when anything did.
# A test may define on_failure to show more when a check fails.
passes=0
failures=0
on_failure() { :; }
check() {
  local name=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $name"
    on_failure
  fi
}
# eventually COMMAND...: waits for COMMAND to succeed, trying it again and
# again. What passes is the condition, never the time: the limit (120 s,
# or HANG_SECONDS) only stops a test that would otherwise hang.
eventually() {
  local deadline=$((SECONDS + ${HANG_SECONDS:-120}))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
summary() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
# tmux for the terminal tests: tm runs tmux on the test's own server, and
# tm_new_server starts the next one. A server of its own for each start: a
# server that is shutting down must not take the next session with it.
tmux_run=0
sock() { echo "tvx-$$-$tmux_run"; }
tm() { tmux -L "$(sock)" -f /dev/null "$@"; }
tm_new_server() {
  tm kill-server 2>/dev/null
  tmux_run=$((tmux_run + 1))
}

# shared_tmpdir: TMPDIR when every account may pass through each of its
# folders, else the system's /tmp: where a test that runs a program as
# another account makes its folder.
shared_tmpdir() {
  local dir=${TMPDIR:-/tmp} p
  for p in "$dir" $(while [ "$dir" != / ] && [ -n "$dir" ]; do dir=$(dirname "$dir"); echo "$dir"; done); do
    [ "$(( $(stat -c %#a "$p") & 1 ))" -eq 1 ] || { echo /tmp; return; }
  done
  echo "${TMPDIR:-/tmp}"
}

# readme_block MARK README: the indented block (each line without its four
# spaces) that follows the line "<!-- tested: MARK -->" in README; the
# README's blocks that tests run are marked so, and found by the mark.
readme_block() {
  awk -v mark="<!-- tested: $1 -->" '
    $0 == mark { found = 1; next }
    found && /^    / { in_block = 1; print substr($0, 5); next }
    found && in_block { exit }
    found && /^$/ { next }
    found { exit }' "$2"
}
# readme_section MARK README: the text from that mark to the next heading.
readme_section() {
  awk -v mark="<!-- tested: $1 -->" '$0 == mark { found = 1; next } found && /^#/ { exit } found' "$2"
}
