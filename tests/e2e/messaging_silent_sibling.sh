#!/bin/bash
# A sibling that accepts connections and never answers holds neither the
# program nor its other clients: its announcement and another client's
# request are answered within the HELLO bound (half a second, plus the start
# of ostrin-dde) rather than the five-second answer time-out, and the log
# names the sibling.
source "$(dirname "$0")/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21

# The callbook program's topic: listens, accepts, never reads or answers.
e2e_start_sibling Tessaly.DDEServer <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(16)
held = []
while True:
    held.append(s.accept()[0])
PY

start=$(now_ms)
"$DDE" execute Tarvel DDEClient 002start >"$E2E_ROOT/announce.txt" 2>&1 &
ANNOUNCE_PID=$!
sleep 0.2
asked=$(now_ms)
caption=$("$DDE" request Tarvel TarvelMain PrefixLabel 2>&1) || fail "request failed: $caption"
answered=$(now_ms)
wait "$ANNOUNCE_PID" || fail "announcement failed: $(cat "$E2E_ROOT/announce.txt")"
announced=$(now_ms)
[ $((answered - asked)) -lt 2500 ] || fail "request answered after $((answered - asked)) ms"
[ $((announced - start)) -lt 2500 ] || fail "announcement answered after $((announced - start)) ms"
grep -q "Tessaly.DDEServer is not answering" "$TARVEL_HOME/ErrorLog.txt" || fail "silent sibling not logged"
# The program still takes commands.
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_no_program_error
echo "silent sibling e2e passed ($((answered - asked)) ms for the request)"
