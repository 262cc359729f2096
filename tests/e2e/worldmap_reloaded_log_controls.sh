#!/bin/bash
# The world map closed by the operator comes back in its design state. Shown
# again by the logging program's "displayloggedqsos" or by "resetwindows", it
# names the open log, enables the QSO plot and takes the award-status boxes
# from the configuration, so the QSOs that follow are drawn.
source "$(dirname "$0")/lib.bash"
DDE="$TARVEL_OUTPUT_DIR/ostrin-dde"
FIXTURE="$TARVEL_OUTPUT_DIR/../tests/progress-log-fixture"
fail() { echo "$*" >&2; exit 1; }
shot() { import -window root "$E2E_ROOT/$1.png"; [ -n "${E2E_SHOTS:-}" ] && cp "$E2E_ROOT/$1.png" "$E2E_SHOTS/" || true; }
red_pixels() { convert "$E2E_ROOT/$1.png" -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' -format '%[fx:int(mean*w*h)]' info:; }
map_window() { xdotool search --onlyvisible --name '^Tarvel World Map' 2>/dev/null | head -1 || true; }
close_map() {
  python3 "$(dirname "$0")/wm_delete.py" "$(map_window)"
  for _ in $(seq 50); do [ -z "$(map_window)" ] && return 0; sleep 0.1; done
  fail "the world map did not close"
}
field() { printf '<%s:%d>%s' "$1" "${#2}" "$2"; }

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
shot reloaded_empty
for q in "DL|20m|CW|DL1ABC|JO31" "JA|15m|SSB|JA1XYZ|PM95" "VK|40m|CW|VK2DEF|QF56" "PY|20m|FT8|PY2GHI|GG66"; do
  IFS='|' read -r prefix band mode call grid <<<"$q"
  record="$(field prefix "$prefix")$(field band "$band")$(field mode "$mode")$(field call "$call")$(field qsl N)$(field grid "$grid")$(field status W)"
  [ "$("$DDE" execute Tarvel DDEServer "001plotloggedqso$record")" = ACK ] || fail "plotloggedqso refused"
done
[ "$("$DDE" execute Tarvel DDEServer 001completeloggedqsos)" = ACK ] || fail "completeloggedqsos refused"
sleep 1
shot reloaded_qsos
red_empty=$(red_pixels reloaded_empty)
red_qsos=$(red_pixels reloaded_qsos)
echo "red pixels: $red_empty before the QSOs, $red_qsos with 4 QSOs"
[ "$red_qsos" -gt $((red_empty + 8)) ] || fail "no QSO disks drawn on the map shown again"

close_map
[ "$("$DDE" execute Tarvel DDEServer 001resetwindows0)" = ACK ] || fail "resetwindows refused"
e2e_wait_for MapLogLabel "Log: My Log.mdb"
e2e_wait_for MapProgressFilters 1111

[ "$("$DDE" execute Tarvel DDEServer 001shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "reloaded world-map log controls e2e passed"
