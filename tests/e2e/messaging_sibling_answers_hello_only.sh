#!/bin/bash
# A sibling that takes the HELLO and leaves every command unanswered: while
# the program waits for it (the five-second answer time-out), another
# client's request is answered at once rather than queued behind the wait.
source "$(dirname "$0")/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21

# The callbook program's topic: acknowledges HELLO, then reads and never answers.
e2e_start_sibling Tessaly.DDEServer <<'PY'
import socket, struct, sys, threading
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(16)
def serve(c):
    buf, greeted = b"", False
    while True:
        data = c.recv(4096)
        if not data: return
        buf += data
        while not greeted and len(buf) >= 4 and len(buf) >= 4 + struct.unpack(">I", buf[:4])[0]:
            n = struct.unpack(">I", buf[:4])[0]
            body, buf = buf[4:4 + n], buf[4 + n:]
            ack = bytes([3]) + body[1:5]
            c.sendall(struct.pack(">I", len(ack)) + ack)
            greeted = True
while True:
    threading.Thread(target=serve, args=(s.accept()[0],), daemon=True).start()
PY

# Its announcement: the program links to it and waits for its answers.
"$DDE" execute Tarvel DDEClient 002start >"$E2E_ROOT/announce.txt" 2>&1 &
ANNOUNCE_PID=$!
sleep 0.5
asked=$(now_ms)
caption=$("$DDE" request Tarvel TarvelMain PrefixLabel 2>&1) || fail "request failed: $caption"
answered=$(now_ms)
[ $((answered - asked)) -lt 1500 ] || fail "request answered after $((answered - asked)) ms"
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
wait "$ANNOUNCE_PID" || true  # it may give up before the program does
for _ in $(seq 100); do grep -q "is not answering" "$TARVEL_HOME/ErrorLog.txt" 2>/dev/null && break; sleep 0.1; done
grep -q "Tessaly.DDEServer is not answering" "$TARVEL_HOME/ErrorLog.txt" || fail "the mute sibling was not logged"
e2e_no_program_error
echo "sibling answering HELLO only e2e passed ($((answered - asked)) ms for the request)"
