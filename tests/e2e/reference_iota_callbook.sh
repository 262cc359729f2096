#!/bin/bash
# An IOTA reference typed into the IOTA box, and a callbook lookup answered
# by a fake callbook program on the bus.
source "$(dirname "$0")/lib.bash"

e2e_make_iota

e2e_start_display
ANSWER='<name>JOHN Q PUBLIC<addr1>225 MAIN ST<addr2>NEWINGTON, CT<state>Connecticut<county>Hartford<country>USA<grid>FN31pq'
"$TARVEL_OUTPUT_DIR/ostrin-dde" serve Tessaly DDEServer --item Version=500 --item CallbookResult= \
  --on-execute getcallbookinfo "CallbookResult=$ANSWER" >"$E2E_ROOT/tessaly.txt" 2>&1 &
TESSALY_PID=$!
trap 'e2e_stop "$TESSALY_PID"; e2e_cleanup' EXIT
e2e_wait_line "$E2E_ROOT/tessaly.txt" SERVING || fail "the callbook program did not start"

e2e_start_tarvel
e2e_wait_for LoadState 21
e2e_focus "$TARVEL_WINDOW" TarvelMain

# IOTA box (design place 2580, 2220 twips in the Location frame): "oc1" and Enter.
xdotool mousemove --window "$TARVEL_WINDOW" 243 169 click 1
xdotool type --delay 30 "oc1"
xdotool key Return
e2e_wait_for Location "Fiji Islands"
e2e_wait_for DXCC 3D2
e2e_wait_for SelectedLongitude " 179  30' E"
e2e_wait_for SelectedLatitude " 17  45' S"

# A callsign, then the Callbook button.
xdotool mousemove --window "$TARVEL_WINDOW" 54 52 click 1
xdotool type --delay 30 "w1aw"
xdotool key Return
e2e_wait_for DXCC K
e2e_click_callbook "$E2E_ROOT/tessaly.txt" W1AW
e2e_wait_for Location CT
e2e_wait_for SelGrid FN31pq
e2e_wait_for CQ 5
e2e_wait_for ITU 8
e2e_wait_for TimeZone 5
grep -q 'EXECUTE 002getcallbookinfo<CALLBOOKNAME:3>QRZ<CALLBOOKCALLSIGN:4>W1AW' "$E2E_ROOT/tessaly.txt" ||
  { echo "no callbook request:"; cat "$E2E_ROOT/tessaly.txt"; exit 1; }

python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || { echo "exit status $E2E_STATUS"; exit 1; }
e2e_no_program_error
echo "IOTA and callbook e2e passed"
