#!/bin/bash
# Under a German locale (decimal comma, German month names) every window
# opens without a message, and the sunrise/sunset window reads back the date
# it wrote itself: Calculate fills its table. TARVEL_E2E_LOCALE runs the
# same walk under another locale (ja_JP.UTF-8: month names with digits).
export LC_ALL=${TARVEL_E2E_LOCALE:-de_DE.UTF-8}
export TARVEL_UNATTENDED=1   # a message box goes to the error log, where it is looked for
source "$(dirname "$0")/lib.bash"
e2e_make_iota

messages() { grep -h "message box" "$TARVEL_HOME/ErrorLog.txt" 2>/dev/null || true; }
sun_row_filled() { e2e_state SunRow1 | grep -Eq '^[A-Z][a-z]{2} [0-9]+\|([0-9]{2}:[0-9]{2}|day|night)\|([0-9]{2}:[0-9]{2}|day|night)\|([0-9]{2}:[0-9]{2}|day|night)\|([0-9]{2}:[0-9]{2}|day|night)$'; }

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA

xdotool mousemove --window "$TARVEL_WINDOW" 533 227 click 1   # Config, before any window covers it
find_window '^Tarvel Configuration' >/dev/null || fail "no configuration window"
find_window '^Tarvel World Map' >/dev/null || fail "no world map"
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+u
find_window '^Tarvel Sunrise/Sunset' >/dev/null || fail "no sunrise/sunset window"
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+y
find_window '^Japan$' >/dev/null || fail "no country map of Japan"
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+d
find_window '^DXCC Database' >/dev/null || fail "no DXCC editor"

e2e_until e2e_state_set SunCalcCmdAt || fail "the sunrise/sunset window is not shown"
echo "sunrise/sunset date: $(e2e_state SunDate)"
read -r cx cy <<<"$(e2e_state SunCalcCmdAt)"
xdotool mousemove "$cx" "$cy" click 1
e2e_until sun_row_filled || fail "Calculate left the table as '$(e2e_state SunRow1)'; messages: $(messages)"
echo "first row: $(e2e_state SunRow1)"
[ -z "$(messages)" ] || fail "messages under $LC_ALL: $(messages)"

python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "every window under $LC_ALL e2e passed"
