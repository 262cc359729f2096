#!/bin/bash
# The logging program opens a log: "newlog" with the path of a log database
# fills the progress grid of the shown entity, and the world map's
# "DXCC Entities" plot draws the entities' disks.
source "$(dirname "$0")/lib.bash"
FIXTURE="$TARVEL_OUTPUT_DIR/../tests/progress-log-fixture"
shot() { import -window root "$E2E_ROOT/$1.png"; [ -n "${E2E_SHOTS:-}" ] && cp "$E2E_ROOT/$1.png" "$E2E_SHOTS/" || true; }
# Pure red (the default plot colour) pixels of a screenshot.
red_pixels() { e2e_red_pixels "$E2E_ROOT/$1.png"; }

LOG="$E2E_ROOT/My Log.mdb"
"$FIXTURE" "$LOG" "$TARVEL_HOME/Databases/DXCC.mdb" || fail "no fixture log"
cp "$LOG" "$E2E_ROOT/before.mdb"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
e2e_wait_for ProgressFrame "(disabled)"
[ "$("$DDE" execute Tarvel DDEServer 001lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
shot before

[ "$("$DDE" execute Tarvel DDEServer "001newlog$LOG")" = ACK ] || fail "newlog refused"
e2e_wait_for ProgressFrame "Progress (My Log.mdb)"
# The next display of an entity puts its prefix in front.
[ "$("$DDE" execute Tarvel DDEServer 001lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for ProgressFrame "JA Progress (My Log.mdb)"
row=$(e2e_state ProgressRow2)
echo "CW row: $row"
[[ "$row" == CW\|* ]] || fail "CW row is '$row'"
[ -n "$(echo "$row" | tr -d '|CW ')" ] || fail "no letters in the CW row: '$row'"
cmp -s "$LOG" "$E2E_ROOT/before.mdb" || fail "the log was changed"
shot grid

# "DXCC Entities" on the world map: disks in the plot colour. "World" shows
# the map again, which sets its plot controls up for the open log.
xdotool mousemove $(e2e_state EarthMapCmdAt) click 1
e2e_wait_for MapLogLabel "Log: My Log.mdb" || fail "the world map does not name the open log"
e2e_until e2e_state_set PlotKindAt2 || fail "no DXCC Entities option on screen"
red_before=$(red_pixels grid)
xdotool mousemove $(e2e_state PlotKindAt2) click 1
e2e_wait_red entities -gt $((red_before + 500)) || fail "no entity disks drawn: $(red_pixels entities) red pixels, $red_before before"
shot entities
echo "red pixels: $red_before before, $(red_pixels entities) with the entities"

# The logging program plots its QSOs: the map switches to "QSOs" and draws
# one disk per cell.
[ "$("$DDE" execute Tarvel DDEServer 001displayloggedqsos)" = ACK ] || fail "displayloggedqsos refused"
e2e_wait_for MapPlotKind1 "enabled checked" || fail "the map did not switch to the QSOs"
e2e_wait_red qsos_shown -lt $((red_before + 500)) || fail "the entity disks stayed"
e2e_plot_qsos_and_see_disks qsos || fail "the QSOs were not drawn"

# A file that is no log: refused, no log open, nothing created.
if "$DDE" execute Tarvel DDEServer "001newlog$E2E_ROOT/none.mdb" >/dev/null 2>&1; then :; fi
e2e_wait_for ProgressFrame "(disabled)"
[ ! -e "$E2E_ROOT/none.mdb" ] || fail "a log was created"
grep -q "cannot open log $E2E_ROOT/none.mdb" "$TARVEL_HOME/ErrorLog.txt" || fail "no reason in the error log"
cp "$TARVEL_HOME/ErrorLog.txt" "${E2E_SHOTS:-$E2E_ROOT}/ErrorLog.txt" 2>/dev/null || true

[ "$("$DDE" execute Tarvel DDEServer 001shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
echo "award progress e2e passed"
