#!/bin/bash
# A Yaesu rotator on port 1 whose line stops taking bytes: the peers' rotate
# commands and requests are answered at once, the stall is logged, and the
# moves reach the rotator when the line takes bytes again.
source "$(dirname "$0")/lib.bash"
DDE="$TARVEL_OUTPUT_DIR/ostrin-dde"
PTY_PID=""
trap '[ -n "$PTY_PID" ] && kill "$PTY_PID" 2>/dev/null; e2e_cleanup' EXIT

fail() { echo "$*" >&2; exit 1; }
received() { tr -d '\n' <"$E2E_ROOT/capture.hex" 2>/dev/null; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
wait_received() {
  for _ in $(seq 50); do
    case "$(received)" in *"$1"*) return 0 ;; esac
    sleep 0.1
  done
  echo "the rotator did not receive $1; it has: $(received)" >&2
  return 1
}
now_ms() { date +%s%3N; }

python3 "$(dirname "$0")/pty_capture.py" "$E2E_ROOT/pty.path" "$E2E_ROOT/capture.hex" &
PTY_PID=$!
for _ in $(seq 50); do [ -s "$E2E_ROOT/pty.path" ] && break; sleep 0.1; done
DEVICE=$(cat "$E2E_ROOT/pty.path")
[ -n "$DEVICE" ] || fail "no pseudo-terminal"
cat >>"$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" <<INI
[Rotor]
RotorEnable=1
RotorModel=3
RotorPort=1
RotorPortDevice1=$DEVICE
INI

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
wait_received "$(hex $'X4\r')"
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
sleep 0.3
: >"$E2E_ROOT/capture.hex"
stalled_ms=$(round)
echo "three rotatesp and requests: ${free_ms} ms with the line free, ${stalled_ms} ms with it stalled"
# Each move waited 0.5 s per write for the line before: 3 s and more.
[ "$stalled_ms" -lt $((free_ms + 1000)) ] || fail "the stalled line held the program: ${stalled_ms} ms"
[ -z "$(received)" ] || fail "bytes went out on a stalled line: $(received)"
sleep 1.5
grep -q "Error on Rotor Comm port: TX buffer full" "$TARVEL_HOME/ErrorLog.txt" || fail "the stall is not logged"
[ "$(grep -c "TX buffer full" "$TARVEL_HOME/ErrorLog.txt")" = 1 ] || fail "the stall is logged more than once"

kill -USR2 "$PTY_PID"
move=$(printf 'S\rM%03d\r' "$heading")
wait_received "$(hex "$move$move$move")"

[ "$("$DDE" execute Tarvel DDEServer 003shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "stalled rotator port e2e passed"
