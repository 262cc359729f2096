#!/bin/bash
# A Yaesu rotator on port 1 whose line stops taking bytes: the peers' rotate
# commands and requests are answered at once, the stall is logged, and the
# moves reach the rotator when the line takes bytes again.
source "$(dirname "$0")/rotator_lib.bash"

rotator_start
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
heading=$("$DDE" request Tarvel TarvelMain ShortPath)
[[ "$heading" =~ ^[0-9]+$ ]] || fail "ShortPath is '$heading'"

# The same rounds with the line taking bytes and with it stalled.
round() {
  local start i
  start=$(now_ms)
  for i in 1 2 3; do
    [ "$("$DDE" execute Tarvel DDEServer 003rotatesp)" = ACK ] || fail "rotatesp refused"
    [ "$("$DDE" request Tarvel TarvelMain ShortPath)" = "$heading" ] || fail "ShortPath request not answered"
  done
  echo $(($(now_ms) - start))
}
free_ms=$(round)
kill -USR1 "$PTY_PID"
e2e_wait_line "$E2E_ROOT/capture.hex.flow" stopped || fail "the line did not stall"
: >"$E2E_ROOT/capture.hex"
stalled_ms=$(round)
echo "three rotatesp and requests: ${free_ms} ms with the line free, ${stalled_ms} ms with it stalled"
# Each move waited 0.5 s per write for the line before: 3 s and more; the
# margin is for a loaded machine.
[ "$stalled_ms" -lt $((free_ms + 2000)) ] || fail "the stalled line held the program: ${stalled_ms} ms"
[ -z "$(received)" ] || fail "bytes went out on a stalled line: $(received)"
e2e_wait_line "$TARVEL_HOME/ErrorLog.txt" "Error on Rotor Comm port: TX buffer full" || fail "the stall is not logged"
[ "$(grep -c "TX buffer full" "$TARVEL_HOME/ErrorLog.txt")" = 1 ] || fail "the stall is logged more than once"

kill -USR2 "$PTY_PID"
move=$(printf 'S\rM%03d\r' "$heading")
wait_received "$(hex "$move$move$move")"

[ "$("$DDE" execute Tarvel DDEServer 003shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "stalled rotator port e2e passed"
