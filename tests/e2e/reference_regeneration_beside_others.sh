#!/bin/bash
# reTable while another program holds a read transaction on DXCC.mdb: the
# bus answers during the run, from the tables as committed; the run then
# rolls back with the busy message and leaves the file whole. reTable while
# another program holds the file exclusively: refused with the same message,
# and the bus answers throughout, also at the
# clock's ticks while the lock lasts. A SIGTERM during a run waits for it,
# then the program ends once, cleanly.
source "$(dirname "$0")/lib.bash"
export TARVEL_UNATTENDED=1
READER_PID=""
POLLER_PID=""
trap 'e2e_stop "$READER_PID" "$POLLER_PID"; e2e_cleanup' EXIT
db=$TARVEL_HOME/Databases/DXCC.mdb
log=$TARVEL_HOME/ErrorLog.txt

# Waits for the run's transaction: its journal beside the file.
wait_journal() {
  e2e_until test -e "$db-journal" || fail "no regeneration began ($1)"
}
quick_check() { [ "$(sqlite3 "$db" 'pragma quick_check')" = ok ] || fail "DXCC.mdb is damaged"; }

# A sibling asks for an item every 50 ms: start_polling, then stop_polling
# WHAT fails on any request (its HELLO included) left unanswered for 3 s
# meanwhile, the program held up by the other program's lock. (A sibling
# gives up on a HELLO after 500 ms; the longest stall beside a lock is
# measured in bench_reference, since a busy machine alone can hold an
# answer that long.)
start_polling() {
  : >"$E2E_ROOT/asked"
  : >"$E2E_ROOT/unanswered"
  rm -f "$E2E_ROOT/stop_polling"
  (
    while [ ! -e "$E2E_ROOT/stop_polling" ]; do
      t=$(now_ms)
      if "$DDE" --timeout 3000 request Tarvel DDEServer DXCCPrefix >/dev/null 2>&1; then
        echo "$t" >>"$E2E_ROOT/asked"
      else
        echo "$t $(( $(now_ms) - t )) ms" >>"$E2E_ROOT/unanswered"
      fi
      sleep 0.05
    done
  ) &
  POLLER_PID=$!
}
stop_polling() {
  touch "$E2E_ROOT/stop_polling"
  wait "$POLLER_PID" || true
  POLLER_PID=""
  echo "$1: $(wc -l <"$E2E_ROOT/asked") requests answered, $(wc -l <"$E2E_ROOT/unanswered") unanswered"
  [ ! -s "$E2E_ROOT/unanswered" ] || fail "requests went unanswered $1: $(cat "$E2E_ROOT/unanswered")"
}
# Waits up to 10 s for the busy message to be in the log COUNT times.
busy="The DXCC database is in use by another application; the tables were not rebuilt, and nothing was changed"
wait_busy() {
  local n _
  for _ in $(seq 100); do
    n=$(grep -cF "$busy" "$log" 2>/dev/null || true)
    [ "${n:-0}" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "no busy message ($1): $(cat "$log" 2>/dev/null)"
}

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
e2e_focus "$TARVEL_WINDOW" TarvelMain
# Alt+D shows the editor; its New box holds the current version.
xdotool key alt+d
editor=$(find_window 'DXCC Database') || fail "the DXCC editor did not show"
e2e_focus "$editor" DXCCdata
# A saved edit of the Entity Name box (a letter typed at its end) marks the
# tables stale, which offers reTable; clicks at the buttons' places.
xdotool mousemove --window "$editor" 116 56 click 1
e2e_wait_for FocusControl "FieldBox(6)" || fail "the Entity Name box did not take the keyboard"
xdotool type --delay 30 x
e2e_wait_for EditorSaveCmd enabled || fail "the edit did not offer Save"
click_at() { local x y; read -r x y <<<"$(e2e_state "$1")"; xdotool mousemove "$x" "$y" click 1; }
click_at EditorSaveCmdAt
# reTable is offered from the first typed letter on; Save gives way once the
# row is written, and only then may another program take the file.
e2e_wait_for EditorSaveCmd disabled || fail "the edit was not saved: $(cat "$log" 2>/dev/null)"
e2e_wait_for EditorRegenerateCmd enabled || fail "the saved edit did not offer reTable"
retable() { click_at EditorRegenerateCmdAt; }

# Another program runs the statements on the file and holds it (for 30 s at
# most) while the FLAG file it makes stands: hold_db FLAG STATEMENT...
hold_db() {
  python3 - "$db" "$@" <<'PY' &
import os, sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
for statement in sys.argv[3:]:
    c.execute(statement).fetchall()
open(sys.argv[2], "w").close()
for _ in range(300):
    if not os.path.exists(sys.argv[2]):
        break
    time.sleep(0.1)
PY
  READER_PID=$!
  e2e_until test -e "$1" || fail "the other program did not start ($*)"
}

# Another program reads the file inside a transaction.
hold_db "$E2E_ROOT/reading" "begin" "select count(*) from Prefix"

start_polling
retable
wait_journal "beside the reader"
# Lookups during the run answer, from the tables as committed.
for call in JA1XYZ DL1ABC JA1XYZ DL1ABC; do
  [ "$("$DDE" execute Tarvel DDEServer "003lookup$call")" = ACK ] || fail "a lookup during the run got no answer"
  got=$("$DDE" request Tarvel DDEServer DXCCPrefix) || fail "a request during the run got no answer"
  [ "$got" = "${call:0:2}" ] || fail "a lookup of $call during the run found '$got'"
done
wait_busy 1
stop_polling "beside the reader"
rm -f "$E2E_ROOT/reading"
wait "$READER_PID" || true
READER_PID=""
quick_check
[ "$("$DDE" execute Tarvel DDEServer 003lookupDL1ABC)" = ACK ] || fail "no lookup after the refused run"
[ "$("$DDE" request Tarvel DDEServer DXCCPrefix)" = DL ] || fail "the lookup after the refused run found nothing"

# Another program holds the file exclusively: reTable is refused, and for
# three seconds of clock ticks after it the bus answers.
hold_db "$E2E_ROOT/holding" "begin exclusive"
start_polling
sleep 0.5
retable
wait_busy 2
sleep 3
stop_polling "beside the exclusive lock"
rm -f "$E2E_ROOT/holding"
wait "$READER_PID" || true
READER_PID=""
quick_check

# SIGTERM in the middle of a run: the run ends, then the shutdown, once.
# (The refused run left reTable offered.)
retable
wait_journal "to be stopped"
kill -TERM "$TARVEL_PID"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
[ "$(grep -c 'Tarvel shutdown' "$log")" = 1 ] || fail "the shutdown did not run once"
[ ! -e "$db-journal" ] || fail "the run was cut short: its journal is left"
quick_check
echo "regeneration beside other programs e2e passed"
