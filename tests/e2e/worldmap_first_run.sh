#!/bin/bash
# First run: the world map opens just below the main window, not over it;
# closed by the operator, Alt+W ("World") brings it back where it was.
source "$(dirname "$0")/lib.bash"

map_window() { xdotool search --onlyvisible --name '^Tarvel World Map' 2>/dev/null | head -1 || true; }
map_shown() { MAP=$(map_window); [ -n "$MAP" ]; }
map_gone() { [ -z "$(map_window)" ]; }
wait_map() { e2e_until map_shown || fail "no world-map window"; }

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
wait_map
e2e_wait_still "$MAP"
e2e_wait_still "$TARVEL_WINDOW"
read -r mx my mw mh <<<"$(geometry "$TARVEL_WINDOW")"
read -r ex ey _ _ <<<"$(geometry "$MAP")"
[ "$ex" = "$mx" ] && [ "$ey" -ge $((my + mh)) ] && [ "$ey" -le $((my + mh + 40)) ] ||
  fail "world map at $ex,$ey; main window at $mx,$my size ${mw}x$mh"

python3 "$(dirname "$0")/wm_delete.py" "$MAP"
e2e_until map_gone || fail "the world map did not close"

e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+w
wait_map
e2e_wait_still "$MAP"
read -r ax ay _ _ <<<"$(geometry "$MAP")"
[ "$ax,$ay" = "$ex,$ey" ] || fail "World brought the map back at $ax,$ay, not $ex,$ey"

python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "world-map first-run e2e passed"
