#!/bin/bash
# A close or SIGTERM while a callbook lookup waits for a callbook program that
# takes the request and never answers: the wait ends with the shutdown, and
# the program exits within 2 s with its settings saved.
source "$(dirname "$0")/lib.bash"
TESSALY_PID=""
# A program that failed the test may be spinning: it gets SIGKILL at the end.
cleanup() {
  [ -n "$TESSALY_PID" ] && kill "$TESSALY_PID" 2>/dev/null
  [ -n "$TARVEL_PID" ] && kill -KILL "$TARVEL_PID" 2>/dev/null
  e2e_cleanup
}
trap cleanup EXIT

e2e_start_display
"$DDE" serve Tessaly DDEServer --item Version=500 --item CallbookResult= >"$E2E_ROOT/tessaly.txt" 2>&1 &
TESSALY_PID=$!
for _ in $(seq 50); do grep -q SERVING "$E2E_ROOT/tessaly.txt" && break; sleep 0.1; done

# Starts the program, types a callsign and presses the Callbook button; returns
# once the request has reached the callbook program.
start_waiting_lookup() {
  : >"$E2E_ROOT/tessaly.txt"
  e2e_start_tarvel
  e2e_wait_for LoadState 21
  xdotool windowfocus "$TARVEL_WINDOW"
  sleep 0.3
  xdotool mousemove --window "$TARVEL_WINDOW" 54 52 click 1
  xdotool type --delay 30 "w1aw"
  xdotool key Return
  e2e_wait_for DXCC K
  xdotool mousemove --window "$TARVEL_WINDOW" 326 253 click 1
  for _ in $(seq 50); do grep -q 'getcallbookinfo' "$E2E_ROOT/tessaly.txt" && break; sleep 0.1; done
  grep -q 'getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:4>W1AW' "$E2E_ROOT/tessaly.txt" ||
    fail "no callbook request: $(cat "$E2E_ROOT/tessaly.txt")"
  sleep 0.5
}

# Waits up to 2 s for the program to end.
exits_within_2s() {
  local how=$1 start=$2 ended
  for _ in $(seq 40); do kill -0 "$TARVEL_PID" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$TARVEL_PID" 2>/dev/null && fail "$how during the callbook wait: still running after 2 s"
  ended=$(now_ms)
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || fail "$how: exit status $E2E_STATUS"
  grep -qi '^PathStep=5' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" || fail "$how: settings not saved"
  echo "$how: ended $((ended - start)) ms after"
}

start_waiting_lookup
start=$(now_ms)
kill -TERM "$TARVEL_PID"
exits_within_2s SIGTERM "$start"

sed -i '/^PathStep=/d' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"
start_waiting_lookup
start=$(now_ms)
python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
exits_within_2s close "$start"

e2e_no_program_error
echo "callbook shutdown e2e passed"
