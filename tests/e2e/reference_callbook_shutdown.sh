#!/bin/bash
# A close or SIGTERM while a callbook lookup waits for a callbook program that
# takes the request and never answers: the wait ends with the shutdown, and
# the program exits (before the wait runs out) with its settings
# saved.
source "$(dirname "$0")/lib.bash"
TESSALY_PID=""
# A program that failed the test may be spinning: it gets SIGKILL at the end.
cleanup() {
  e2e_stop "$TESSALY_PID"
  e2e_stop -KILL "$TARVEL_PID"
  e2e_cleanup
}
trap cleanup EXIT

e2e_start_display
"$DDE" serve Tessaly DDEServer --item Version=500 --item CallbookResult= >"$E2E_ROOT/tessaly.txt" 2>&1 &
TESSALY_PID=$!
e2e_wait_line "$E2E_ROOT/tessaly.txt" SERVING || fail "the callbook program did not start"

# The callbook program was asked, and then read for the answer: the program
# waits for it from now on.
waiting_for_answer() { awk '/getcallbookinfo/ { asked = 1 } asked && /^REQUEST CallbookResult/ { read = 1 } END { exit !read }' "$E2E_ROOT/tessaly.txt"; }

# Starts the program, types a callsign and presses the Callbook button; returns
# once the program waits for the callbook program's answer.
start_waiting_lookup() {
  : >"$E2E_ROOT/tessaly.txt"
  e2e_start_tarvel
  e2e_wait_for LoadState 21
  e2e_focus "$TARVEL_WINDOW" TarvelMain
  xdotool mousemove --window "$TARVEL_WINDOW" 54 52 click 1
  xdotool type --delay 30 "w1aw"
  xdotool key Return
  e2e_wait_for DXCC K
  e2e_click_callbook "$E2E_ROOT/tessaly.txt" W1AW
  e2e_wait_line "$E2E_ROOT/tessaly.txt" getcallbookinfo || true
  grep -q 'getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:4>W1AW' "$E2E_ROOT/tessaly.txt" ||
    fail "no callbook request: $(cat "$E2E_ROOT/tessaly.txt")"
  e2e_until waiting_for_answer || fail "the program did not wait for the answer: $(cat "$E2E_ROOT/tessaly.txt")"
}

# Waits for the program to end (60 s at most, a limit for a hang). A shutdown
# that only ran once the callbook wait had run out (30 s) leaves that wait's
# message in the error log, however fast or slow the machine.
running() { kill -0 "$TARVEL_PID" 2>/dev/null; }
exits_with_the_shutdown() {
  local how=$1 start=$2 ended _
  for _ in $(seq 600); do running || break; sleep 0.1; done
  running && fail "$how during the callbook wait: still running after 60 s"
  ended=$(now_ms)
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || fail "$how: exit status $E2E_STATUS"
  ! grep -q "No response from qrz.com internet callbook" "$TARVEL_HOME/ErrorLog.txt" 2>/dev/null ||
    fail "$how: the program waited for the callbook's answer until its wait ran out"
  grep -qi '^PathStep=5' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" || fail "$how: settings not saved"
  echo "$how: ended $((ended - start)) ms after"
}

start_waiting_lookup
start=$(now_ms)
kill -TERM "$TARVEL_PID"
exits_with_the_shutdown SIGTERM "$start"

sed -i '/^PathStep=/d' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"
start_waiting_lookup
start=$(now_ms)
python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
exits_with_the_shutdown close "$start"

e2e_no_program_error
echo "callbook shutdown e2e passed"
