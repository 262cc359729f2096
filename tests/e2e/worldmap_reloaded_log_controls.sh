#!/bin/bash
# The world map closed by the operator comes back in its design state. Shown
# again by the logging program's "displayloggedqsos" or by "resetwindows", it
# names the open log, enables the QSO plot and takes the award-status boxes
# from the configuration, so the QSOs that follow are drawn.
source "$(dirname "$0")/lib.bash"
FIXTURE="$TARVEL_OUTPUT_DIR/../tests/progress-log-fixture"
map_window() { xdotool search --onlyvisible --name '^Tarvel World Map' 2>/dev/null | head -1 || true; }
map_gone() { [ -z "$(map_window)" ]; }
close_map() {
  python3 "$(dirname "$0")/wm_delete.py" "$(map_window)"
  e2e_until map_gone && return 0
  fail "the world map did not close"
}

LOG="$E2E_ROOT/My Log.mdb"
"$FIXTURE" "$LOG" "$TARVEL_HOME/Databases/DXCC.mdb" || fail "no fixture log"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
[ "$("$DDE" execute Tarvel DDEServer "001newlog$LOG")" = ACK ] || fail "newlog refused"
e2e_wait_for MapLogLabel "Log: My Log.mdb"

close_map
[ "$("$DDE" execute Tarvel DDEServer 001displayloggedqsos)" = ACK ] || fail "displayloggedqsos refused"
e2e_wait_for MapLogLabel "Log: My Log.mdb"
e2e_wait_for MapPlotKind1 "enabled checked"
e2e_wait_for MapProgressFilters 1111
e2e_plot_qsos_and_see_disks reloaded_qsos || fail "the QSOs were not drawn on the map shown again"

close_map
[ "$("$DDE" execute Tarvel DDEServer 001resetwindows0)" = ACK ] || fail "resetwindows refused"
e2e_wait_for MapLogLabel "Log: My Log.mdb"
e2e_wait_for MapProgressFilters 1111

[ "$("$DDE" execute Tarvel DDEServer 001shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "reloaded world-map log controls e2e passed"
