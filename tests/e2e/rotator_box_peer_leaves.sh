#!/bin/bash
# A peer's "rotatesp" meets the rotator's modal message box (the ARSWIN
# program does not run). The peer gives up after its time-out; a second peer
# that waits as long as it takes is answered once the operator closes the
# box; the program goes on, whole.
source "$(dirname "$0")/lib.bash"
unset TARVEL_UNATTENDED   # the message box shows as the operator sees it
shot() { [ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/$1.png" || true; }
cat >>"$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" <<'INI'
[Rotor]
RotorEnable=1
RotorModel=4
INI

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA

if "$DDE" --timeout 1000 execute Tarvel DDEServer 003rotatesp >"$E2E_ROOT/first.txt" 2>&1; then
  fail "rotatesp answered while the message box is open: $(cat "$E2E_ROOT/first.txt")"
fi
BOX=""
for _ in $(seq 100); do
  BOX=$(xdotool search --onlyvisible --name '^Tarvel$' 2>/dev/null | head -1 || true)
  [ -n "$BOX" ] && break
  sleep 0.1
done
[ -n "$BOX" ] || fail "no message box"
shot rotator_box
# The second peer says HELLO (answered at once, box or not), sends its
# command, notes that it has, and waits as long as it takes for the answer.
python3 - "$XDG_RUNTIME_DIR/ostrin/Tarvel.DDEServer" "$E2E_ROOT/sent" >"$E2E_ROOT/second.txt" 2>&1 <<'PY' &
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
buf = b""
def ask(kind, serial, text):
    global buf
    f = text.encode()
    body = bytes([kind]) + struct.pack(">I", serial) + struct.pack(">I", len(f)) + f
    s.sendall(struct.pack(">I", len(body)) + body)
def answer():
    global buf
    while len(buf) < 4 or len(buf) < 4 + struct.unpack(">I", buf[:4])[0]:
        data = s.recv(4096)
        if not data: sys.exit("closed")
        buf += data
    n = struct.unpack(">I", buf[:4])[0]
    kind, buf = buf[4], buf[4 + n:]
    return kind
ask(1, 1, "DDEServer")
assert answer() == 3, "HELLO refused"
ask(2, 2, "003test")
open(sys.argv[2], "w").close()
print("ACK" if answer() == 3 else "NACK")
PY
SECOND=$!
e2e_until test -e "$E2E_ROOT/sent" || fail "the second peer did not get its command out: $(cat "$E2E_ROOT/second.txt")"

e2e_focus "$BOX" QMessageBox
xdotool key Return
wait "$SECOND" || fail "the waiting peer got no answer: $(cat "$E2E_ROOT/second.txt")"
[ "$(cat "$E2E_ROOT/second.txt")" = ACK ] || fail "the waiting peer got '$(cat "$E2E_ROOT/second.txt")'"
kill -0 "$TARVEL_PID" 2>/dev/null || fail "the program ended when the box closed"
[ "$("$DDE" request Tarvel TarvelMain ShortPath)" = 31 ] || fail "the program does not answer"   # London to the JA1 district

[ "$("$DDE" execute Tarvel DDEServer 003shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "rotator message-box e2e passed"
