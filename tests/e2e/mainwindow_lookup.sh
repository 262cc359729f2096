#!/bin/bash
# The operator's road: start Tarvel, type a callsign, see its entity, close.
source "$(dirname "$0")/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
e2e_focus "$TARVEL_WINDOW" TarvelMain

# The callsign box has the focus when the window is activated.
xdotool type --delay 30 "ja1xyz"
e2e_wait_for Prefix JA1XYZ
xdotool key Return
e2e_wait_for DXCC JA
e2e_wait_for CountryCombo Japan
e2e_wait_for DXCCID 339
e2e_wait_for CQ 25

xdotool type --delay 30 "/"
xdotool key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 30 "ea8/dl1abc"
xdotool key Return
e2e_wait_for DXCC EA8

# Closing the window runs the shutdown and ends the program cleanly.
python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || { echo "exit status $E2E_STATUS"; exit 1; }
e2e_no_program_error
echo "lookup e2e passed"
