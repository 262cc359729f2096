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
echo "display killed e2e passed"
