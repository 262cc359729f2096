#!/bin/bash
# A Yaesu rotator on port 1, played by a pseudo-terminal: the stored enabled
# rotator opens its port at start-up, and a peer's "rotatesp" after a lookup
# of JA1XYZ sends the Yaesu move with the short-path heading the window shows.
source "$(dirname "$0")/lib.bash"
DDE="$TARVEL_OUTPUT_DIR/ostrin-dde"
PTY_PID=""
trap '[ -n "$PTY_PID" ] && kill "$PTY_PID" 2>/dev/null; e2e_cleanup' EXIT

fail() { echo "$*" >&2; exit 1; }
# Everything the rotator received so far, as one hex string.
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
# Opening the port sends the stored speed (fast).
wait_received "$(hex $'X4\r')"

[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
heading=$("$DDE" request Tarvel TarvelMain ShortPath)
[[ "$heading" =~ ^[0-9]+$ ]] || fail "ShortPath is '$heading'"
[ "$("$DDE" execute Tarvel DDEServer 003rotatesp)" = ACK ] || fail "rotatesp refused"
want=$(printf 'S\rM%03d\r' "$heading")
wait_received "$(hex "$want")"
[ "$("$DDE" request Tarvel TarvelMain AntPath)" = 1 ] || fail "AntPath is '$("$DDE" request Tarvel TarvelMain AntPath)'"

[ "$("$DDE" execute Tarvel DDEServer 003shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
grep -q '^RotorEnable=1' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" || fail "RotorEnable not kept"
e2e_no_program_error
echo "rotator e2e passed (heading $heading)"
