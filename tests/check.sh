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
summary() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
