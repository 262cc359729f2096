#!/bin/bash
# A sibling that answers HELLO but takes its time over a command: while
# Tarvel waits for the answer (up to the five-second time-out) its window
# still takes the operator's typing, and the answer that then comes is taken.
source "$(dirname "$0")/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21

# The logging program's command topic: acknowledges HELLO at once, notes each
# command in "executed" and answers it only once "release" exists.
e2e_start_sibling Corvath.DDEServer "$E2E_ROOT" <<'PY'
import os, socket, struct, sys, threading, time
path, root = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path); s.listen(16)
def ack(c, serial):
    body = bytes([3]) + struct.pack(">I", serial)
    c.sendall(struct.pack(">I", len(body)) + body)
def serve(c):
    buf = b""
    try:
        while True:
            data = c.recv(4096)
            if not data: return
            buf += data
            while len(buf) >= 4 and len(buf) >= 4 + struct.unpack(">I", buf[:4])[0]:
                n = struct.unpack(">I", buf[:4])[0]
                body, buf = buf[4:4 + n], buf[4 + n:]
                kind, serial = body[0], struct.unpack(">I", body[1:5])[0]
                if kind == 2:  # EXECUTE
                    with open(os.path.join(root, "executed"), "ab") as f: f.write(body[9:] + b"\n")
                    while not os.path.exists(os.path.join(root, "release")): time.sleep(0.05)
                ack(c, serial)
    except OSError:
        pass
while True:
    threading.Thread(target=serve, args=(s.accept()[0],), daemon=True).start()
PY

e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool type --delay 30 "ja1xyz"
e2e_wait_for Prefix JA1XYZ
xdotool key ctrl+Return   # the lookup, then "newcallsign" to the logging program
e2e_wait_line "$E2E_ROOT/executed" newcallsign || true
grep -q 'newcallsign<callsign:6>JA1XYZ' "$E2E_ROOT/executed" || fail "no newcallsign sent: $(cat "$E2E_ROOT/executed" 2>/dev/null)"

xdotool key End   # the looked-up call stands selected
xdotool type --delay 30 "zz"
e2e_wait_for Prefix JA1XYZZZ
touch "$E2E_ROOT/release"
# The conversation goes on: the next command reaches the sibling.
xdotool key ctrl+Return
e2e_wait_line "$E2E_ROOT/executed" 'callsign:8>JA1XYZZZ' || true
if grep -q "Corvath.DDEServer is not answering" "$TARVEL_HOME/ErrorLog.txt" 2>/dev/null; then
  fail "the typing waited for the time-out: $(grep 'not answering' "$TARVEL_HOME/ErrorLog.txt")"
fi
grep -q 'callsign:8>JA1XYZZZ' "$E2E_ROOT/executed" || fail "the second newcallsign did not arrive: $(cat "$E2E_ROOT/executed")"

python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "slow sibling e2e passed"
