#!/bin/bash
# FIFOs and devices where the settings files, the error log, the list of
# programs to tell of the start, the world map, a country map, the IOTA
# database and a peer's log's journal belong: a plain open of a FIFO would
# wait for ever for a writer, a read of /dev/zero would never end. The
# program refuses each with a log line (the log's own refusal on stderr),
# starts, answers the bus, and SIGTERM ends it. A FIFO at the DXCC
# database's journal stops the next start at once, with its cause named.
source "$(dirname "$0")/lib.bash"
# A program that failed the test may hang in an open: it gets SIGKILL at the end.
cleanup() {
  e2e_stop -KILL "$TARVEL_PID"
  e2e_cleanup
}
trap cleanup EXIT
# Message boxes (the world map's and the IOTA database's) go to the log.
export TARVEL_UNATTENDED=1
INI_DIR="$XDG_CONFIG_HOME/Ostrin"
# path | what stands there | the log line that refuses it (its tail)
TABLE="
$INI_DIR/Tarvel.ini|fifo|$INI_DIR/Tarvel.ini is a FIFO, not a file
$INI_DIR/Corvath.ini|fifo|$INI_DIR/Corvath.ini is a FIFO, not a file
$INI_DIR/Brindle.ini|fifo|$INI_DIR/Brindle.ini is a FIFO, not a file
$TARVEL_HOME/ErrorLog.txt|fifo|
$TARVEL_HOME/DDEClients.txt|fifo|$TARVEL_HOME/DDEClients.txt is a FIFO, not a file
$TARVEL_HOME/Maps/world.bmp|fifo|Map $TARVEL_HOME/Maps/world.bmp is a FIFO, not a file
$TARVEL_HOME/Maps/world@2x.bmp|/dev/zero|
$TARVEL_HOME/Maps/JA.gif|fifo|Unable to display map file: $TARVEL_HOME/Maps/JA.gif is a FIFO, not a file
$TARVEL_HOME/Databases/IOTA.mdb|fifo|the IOTA database $TARVEL_HOME/Databases/IOTA.mdb cannot be opened ($TARVEL_HOME/Databases/IOTA.mdb is a FIFO, not a file);
$E2E_ROOT/peer/award.mdb-journal|fifo|cannot open log $E2E_ROOT/peer/award.mdb: $E2E_ROOT/peer/award.mdb-journal is a FIFO, not a file
"
# A peer's award log, beside which a FIFO stands where SQLite looks for a journal.
mkdir -p "$E2E_ROOT/peer"
"$TARVEL_OUTPUT_DIR/../tests/progress-log-fixture" "$E2E_ROOT/peer/award.mdb" "$TARVEL_HOME/Databases/DXCC.mdb" ||
  fail "no fixture log"
rows() { echo "$TABLE" | sed '/^$/d'; }
while IFS='|' read -r path what _; do
  rm -f "$path"
  if [ "$what" = fifo ]; then mkfifo "$path"; else ln -s "$what" "$path"; fi
done < <(rows)

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
# The country map: the program reads the picture and must not wait on it.
LOG="$XDG_STATE_HOME/Ostrin/ErrorLog.txt"
xdotool mousemove $(e2e_state DXCCMapCmdAt) click 1
for _ in $(seq 100); do grep -q "Unable to display map file" "$LOG" 2>/dev/null && break; sleep 0.1; done
[ "$("$DDE" execute Tarvel DDEServer 003lookupW1AW)" = ACK ] || fail "no answer after the country map"
# The peer opens its log: the command is answered (refused: the log cannot
# be opened), and so is the next one.
status=0
"$DDE" --timeout 5000 execute Tarvel DDEServer "001newlog$E2E_ROOT/peer/award.mdb" >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "newlog of a log with a FIFO at its journal not refused (status $status)"
[ "$("$DDE" --timeout 5000 execute Tarvel DDEServer 003lookupW1AW)" = ACK ] || fail "no answer after the newlog"
kill -TERM "$TARVEL_PID"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"

grep -q "error log $TARVEL_HOME/ErrorLog.txt is a FIFO, not a file" "$E2E_ROOT/stdout.txt" ||
  fail "the log's refusal is not on stderr: $(cat "$E2E_ROOT/stdout.txt")"
[ -f "$LOG" ] || fail "no error log in the state folder"
while IFS='|' read -r path what said; do
  [ -z "$said" ] || grep -qF "$said" "$LOG" || fail "$path not refused in the log: $(cat "$LOG")"
  if [ "$what" = fifo ]; then [ -p "$path" ]; else [ "$(readlink "$path")" = "$what" ]; fi || fail "$path was replaced"
done < <(rows)
# Each refusal is said once and is no program error, the peer's log that
# cannot be opened included (a refusal of its newlog): not by the
# shutdown's saves to the FIFO at Tarvel.ini either.
if grep "program error" "$LOG"; then
  fail "program errors logged"
fi
grep -q "DDEServer.LinkExecute: refused 001newlog$E2E_ROOT/peer/award.mdb: cannot open log " "$LOG" ||
  fail "the newlog's refusal is not logged: $(cat "$LOG")"

# A FIFO at the DXCC database's journal: SQLite's look for an unfinished
# change would hold the start in open() for good. The start stops at once
# with the cause named, as for a database that cannot be used.
JOURNAL=$TARVEL_HOME/Databases/DXCC.mdb-journal
mkfifo "$JOURNAL"
status=0
QT_QPA_PLATFORM=xcb timeout 60 "$TARVEL_OUTPUT_DIR/tarvel" >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "the start with a FIFO at the journal ended with $status"
grep -qF "DXCC database $TARVEL_HOME/Databases/DXCC.mdb cannot be opened: $JOURNAL is a FIFO, not a file" "$LOG" ||
  fail "the journal's FIFO not named: $(tail -5 "$LOG")"
grep -q "is damaged" "$LOG" && fail "the journal's FIFO called damage"
[ -p "$JOURNAL" ] || fail "the journal's FIFO was replaced"
echo "FIFO files e2e passed"
