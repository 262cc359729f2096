#!/bin/bash
# SIGTERM takes the normal close path: settings saved, status 0, no errors.
source "$(dirname "$0")/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
kill -TERM "$TARVEL_PID"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || { echo "exit status $E2E_STATUS"; exit 1; }
# The display module's shutdown wrote its keys.
grep -qi '^PathStep=5' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" || { echo "settings not saved"; cat "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"; exit 1; }
e2e_no_program_error

# A missing DXCC database ends the start with a non-zero status.
rm "$TARVEL_HOME/Databases/DXCC.mdb"
TARVEL_UNATTENDED=1 QT_QPA_PLATFORM=xcb "$TARVEL_OUTPUT_DIR/tarvel" >/dev/null 2>&1 && { echo "started without DXCC.mdb"; exit 1; }
[ ! -e "$TARVEL_HOME/Databases/DXCC.mdb" ] || { echo "DXCC.mdb was created"; exit 1; }
echo "sigterm e2e passed"
