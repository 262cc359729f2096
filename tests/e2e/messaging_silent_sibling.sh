#!/bin/bash
# A sibling that accepts connections and never answers holds neither the
# program nor its other clients: the program gives up on it after the HELLO
# bound (half a second) rather than the five-second answer time-out, its
# announcement and another client's request are answered, and the log names
# the sibling.
source "$(dirname "$0")/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21

# The callbook program's topic: listens, accepts, never reads or answers;
# each connection it takes is noted.
e2e_start_sibling Tessaly.DDEServer "$E2E_ROOT/accepted" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(16)
held = []
while True:
    held.append(s.accept()[0])
    with open(sys.argv[2], "a") as f: f.write("ACCEPTED\n")
PY

"$DDE" execute Tarvel DDEClient 002start >"$E2E_ROOT/announce.txt" 2>&1 &
ANNOUNCE_PID=$!
e2e_wait_line "$E2E_ROOT/accepted" ACCEPTED || fail "the program did not link to the sibling"
caption=$("$DDE" request Tarvel TarvelMain PrefixLabel 2>&1) || fail "request failed: $caption"
wait "$ANNOUNCE_PID" || fail "announcement failed: $(cat "$E2E_ROOT/announce.txt")"
e2e_wait_line "$TARVEL_HOME/ErrorLog.txt" "Tessaly.DDEServer is not answering" || fail "silent sibling not logged"
grep -q "Tessaly.DDEServer is not answering (HELLO unanswered after 500 ms)" "$TARVEL_HOME/ErrorLog.txt" ||
  fail "the program waited longer than the HELLO bound: $(grep 'not answering' "$TARVEL_HOME/ErrorLog.txt")"
# The program still takes commands.
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_no_program_error
echo "silent sibling e2e passed"
