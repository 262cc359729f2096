#!/bin/bash
# A sibling that takes the HELLO and leaves every command unanswered: while
# the program waits for it (the five-second answer time-out), another
# client's request and lookup are answered rather than queued behind the wait.
source "$(dirname "$0")/lib.bash"
NOTES=$E2E_ROOT/sibling.txt
: >"$NOTES"

# The callbook program's topic. Until "armed" exists it closes each
# connection at once (a program that is going away); then it acknowledges
# HELLO and notes every later frame, never answering one.
e2e_start_display
e2e_start_sibling Tessaly.DDEServer "$E2E_ROOT" <<'PY'
import os, socket, struct, sys, threading
path, root = sys.argv[1], sys.argv[2]
def note(line):
    with open(os.path.join(root, "sibling.txt"), "a") as f: f.write(line + "\n")
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path); s.listen(16)
def serve(c):
    if not os.path.exists(os.path.join(root, "armed")):
        c.close(); note("CLOSED")
        return
    buf, greeted = b"", False
    while True:
        data = c.recv(4096)
        if not data: return
        buf += data
        while len(buf) >= 4 and len(buf) >= 4 + struct.unpack(">I", buf[:4])[0]:
            n = struct.unpack(">I", buf[:4])[0]
            body, buf = buf[4:4 + n], buf[4 + n:]
            if greeted:
                note("UNANSWERED %d" % body[0])
                continue
            ack = bytes([3]) + body[1:5]
            c.sendall(struct.pack(">I", len(ack)) + ack)
            greeted = True
while True:
    threading.Thread(target=serve, args=(s.accept()[0],), daemon=True).start()
PY
e2e_start_tarvel
e2e_wait_for LoadState 21
# A tracked program found shut at the start gets one more attempt, about
# five seconds later: both are over before the sibling answers HELLO.
closed_twice() { [ "$(grep -c '^CLOSED' "$NOTES")" -ge 2 ]; }
e2e_until closed_twice || fail "the program did not try the sibling at its start and once more: $(cat "$NOTES")"
touch "$E2E_ROOT/armed"

# Its announcement: the program links to it and waits for its answers.
"$DDE" execute Tarvel DDEClient 002start >"$E2E_ROOT/announce.txt" 2>&1 &
ANNOUNCE_PID=$!
e2e_wait_line "$NOTES" '^UNANSWERED' || fail "the program did not ask the sibling: $(cat "$NOTES")"
waiting() { ! grep -q "is not answering" "$TARVEL_HOME/ErrorLog.txt" 2>/dev/null; }
caption=$("$DDE" request Tarvel TarvelMain PrefixLabel 2>&1) || fail "request failed: $caption"
waiting || fail "the request was answered only once the wait for the sibling had ended"
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
waiting || fail "the lookup was answered only once the wait for the sibling had ended"
wait "$ANNOUNCE_PID" || true  # it may give up before the program does
e2e_wait_line "$TARVEL_HOME/ErrorLog.txt" "Tessaly.DDEServer is not answering" || fail "the mute sibling was not logged"
e2e_no_program_error
echo "sibling answering HELLO only e2e passed"
