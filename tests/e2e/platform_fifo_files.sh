#!/bin/bash
# FIFOs where the settings files, the error log and the list of programs to
# tell of the start belong: a plain open of one would wait for ever for a
# writer. The program refuses each with a log line (the log's own refusal on
# stderr), starts, answers the bus, and SIGTERM ends it.
source "$(dirname "$0")/lib.bash"
# A program that failed the test may hang in an open: it gets SIGKILL at the end.
cleanup() {
  [ -n "$TARVEL_PID" ] && kill -KILL "$TARVEL_PID" 2>/dev/null
  e2e_cleanup
}
trap cleanup EXIT
INI_DIR="$XDG_CONFIG_HOME/Ostrin"
rm -f "$INI_DIR/Tarvel.ini"
for f in "$INI_DIR/Tarvel.ini" "$INI_DIR/Corvath.ini" "$INI_DIR/Brindle.ini" \
         "$TARVEL_HOME/ErrorLog.txt" "$TARVEL_HOME/DDEClients.txt"; do
  mkfifo "$f"
done

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
[ "$("$TARVEL_OUTPUT_DIR/ostrin-dde" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
kill -TERM "$TARVEL_PID"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"

grep -q "error log $TARVEL_HOME/ErrorLog.txt is a FIFO, not a file" "$E2E_ROOT/stdout.txt" ||
  fail "the log's refusal is not on stderr: $(cat "$E2E_ROOT/stdout.txt")"
LOG="$XDG_STATE_HOME/Ostrin/ErrorLog.txt"
[ -f "$LOG" ] || fail "no error log in the state folder"
for f in "$INI_DIR/Tarvel.ini" "$INI_DIR/Corvath.ini" "$INI_DIR/Brindle.ini" "$TARVEL_HOME/DDEClients.txt"; do
  grep -q "$f is a FIFO, not a file" "$LOG" || fail "$f not refused in the log: $(cat "$LOG")"
  [ -p "$f" ] || fail "$f was replaced"
done
[ -p "$TARVEL_HOME/ErrorLog.txt" ] || fail "ErrorLog.txt was replaced"
# The shutdown's saves fail as they do for a read-only Tarvel.ini (errors 70
# and 75); nothing else may.
if grep "program error" "$LOG" | grep -vE "program error (70|75) in module [A-Za-z_.]*: "; then
  fail "program errors logged"
fi
echo "FIFO files e2e passed"
