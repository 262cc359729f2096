#!/bin/bash
# The display's connection killed under the program (xkill, "xdotool
# windowkill", the X server ending): Qt ends the process from inside its
# event loop, and the program's shutdown runs then, without the display. What
# the operator changed in this run is saved, the launcher is told, the log
# and databases are closed, and the error log says why the program ended.
source "$(dirname "$0")/lib.bash"
LAUNCHER_PID=""
trap 'e2e_stop "$LAUNCHER_PID"; e2e_cleanup' EXIT
INI=$XDG_CONFIG_HOME/Ostrin/Tarvel.ini
LOG=$E2E_ROOT/award.mdb
"$TARVEL_OUTPUT_DIR/../tests/progress-log-fixture" "$LOG" "$TARVEL_HOME/Databases/DXCC.mdb" || fail "no fixture log"

"$DDE" serve OstrinLauncher DDEClient >"$E2E_ROOT/launcher.txt" 2>&1 &
LAUNCHER_PID=$!
e2e_until grep -qx "SERVING OstrinLauncher DDEClient" "$E2E_ROOT/launcher.txt" || fail "no launcher stand-in"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
[ "$("$DDE" execute Tarvel DDEServer "001newlog$LOG")" = ACK ] || fail "newlog refused"
e2e_wait_for ProgressFrame "Progress (award.mdb)"
# The operator moves the main window: its place is written only at the shutdown.
xdotool windowmove "$TARVEL_WINDOW" 123 77
e2e_wait_for Place "123 77"
grep -q '^PathStep=' "$INI" && fail "PathStep written before the shutdown"

xdotool windowkill "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 1 ] || fail "exit status $E2E_STATUS, not Qt's 1 for a broken display"
[ "$(grep -c "X11 connection broke" "$E2E_ROOT/stdout.txt")" = 1 ] ||
  fail "the display's end was not met once: $(cat "$E2E_ROOT/stdout.txt")"
errors=$TARVEL_HOME/ErrorLog.txt
grep -q "Tarvel ends: the connection to the display broke (X11 error 1)" "$errors" ||
  fail "no line says why the program ended: $(cat "$errors")"
[ "$(tail -1 "$errors" | sed 's/.* > //')" = "Tarvel shutdown" ] || fail "the shutdown did not run to its end: $(tail -5 "$errors")"
e2e_no_program_error
grep -qx 'PathStep=5' "$INI" || fail "the display module's settings not saved: $(cat "$INI")"
# 123 x 77 pixels in twips.
grep -qx 'TarvelMainLeft=1845' "$INI" && grep -qx 'TarvelMainTop=1155' "$INI" ||
  fail "the main window's place not saved: $(grep TarvelMain "$INI")"
e2e_until grep -qx "EXECUTE 003stop" "$E2E_ROOT/launcher.txt" || fail "the launcher was not told: $(cat "$E2E_ROOT/launcher.txt")"
journals=$(ls "$TARVEL_HOME/Databases" "$E2E_ROOT" | grep -E -- '-(journal|wal|shm)$' || true)
[ -z "$journals" ] || fail "journals left behind: $journals"

# The display killed in the middle of a reTable: the run cannot go on, so its
# transaction goes back. No journal stays, the file is whole, and the next
# start shows the tables stale with reTable offered. (Had the kill come after
# the run's commit, its copy before compaction would stand beside the file,
# and the tables would be fresh.)
db=$TARVEL_HOME/Databases/DXCC.mdb
click_at() { local x y; read -r x y <<<"$(e2e_state "$1")"; xdotool mousemove "$x" "$y" click 1; }
open_editor() {
  e2e_focus "$TARVEL_WINDOW" TarvelMain
  xdotool key alt+d
  editor=$(find_window "$1") || fail "the DXCC editor did not show as '$1'"
  e2e_focus "$editor" DXCCdata
}
rm -f "$errors" "$TARVEL_HOME/Databases/UncompactedDXCC.mdb"
e2e_start_tarvel
e2e_wait_for LoadState 21
open_editor 'DXCC Database'
# A saved edit of the Entity Name box (a letter typed at its end; one typed
# and taken back is no edit).
xdotool mousemove --window "$editor" 116 56 click 1
e2e_wait_for FocusControl "FieldBox(6)" || fail "the Entity Name box did not take the keyboard"
xdotool type --delay 30 x
e2e_wait_for EditorSaveCmd enabled || fail "the edit did not offer Save"
click_at EditorSaveCmdAt
e2e_wait_for EditorSaveCmd disabled || fail "the edit was not saved: $(cat "$errors" 2>/dev/null)"
e2e_wait_for EditorRegenerateCmd enabled || fail "the saved edit did not offer reTable"
click_at EditorRegenerateCmdAt
e2e_until test -e "$db-journal" || fail "no regeneration began"
xdotool windowkill "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 1 ] || fail "exit status $E2E_STATUS after the display went during a reTable"
grep -q "Tarvel ends: the connection to the display broke" "$errors" || fail "no line says why: $(cat "$errors")"
[ ! -e "$db-journal" ] || fail "the cut-short run left its journal"
[ "$(sqlite3 "$db" 'pragma quick_check')" = ok ] || fail "DXCC.mdb is damaged"
[ ! -e "$TARVEL_HOME/Databases/UncompactedDXCC.mdb" ] || fail "the run got to its commit before the display went"
e2e_start_tarvel
e2e_wait_for LoadState 21
open_editor 'tables not updated'
e2e_wait_for EditorRegenerateCmd enabled || fail "the next start does not offer reTable"
kill -TERM "$TARVEL_PID"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "display killed e2e passed"
