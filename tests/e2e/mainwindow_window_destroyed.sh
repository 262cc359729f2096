#!/bin/bash
# Another client destroying one of the program's X windows: a window the main
# window opens counts as closed and opens again, whole, from its button; the
# main window's end ends the program as a close does: settings saved, status
# 0, the bus no longer served.
source "$(dirname "$0")/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
[ "$("$DDE" execute Tarvel DDEServer 003test)" = ACK ] || fail "the bus is not served before"

no_window() { [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }
for opened in "alt+u Sunrise/Sunset" "alt+d DXCC Database"; do
  key=${opened%% *} name=${opened#* }
  for round in 1 2; do
    e2e_focus "$TARVEL_WINDOW" TarvelMain
    xdotool key "$key"
    w=$(find_window "$name") || fail "$name not shown by $key (round $round)"
    xdotool windowclose "$w"
    e2e_until no_window "$name" || fail "$name still shown after its window was destroyed"
  done
done
xdotool windowclose "$TARVEL_WINDOW"
for _ in $(seq 100); do kill -0 "$TARVEL_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$TARVEL_PID" 2>/dev/null && fail "still running 10 s after its window was destroyed; the bus: $("$DDE" execute Tarvel DDEServer 003test)"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
grep -qi '^PathStep=5' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" || fail "settings not saved: $(cat "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini")"
[ "$("$DDE" execute Tarvel DDEServer 003test 2>/dev/null)" != ACK ] || fail "still served after its window was destroyed"
e2e_no_program_error
echo "destroyed main window e2e passed"
