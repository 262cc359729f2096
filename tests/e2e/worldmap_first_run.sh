#!/bin/bash
# First run: the world map opens just below the main window, not over it;
# closed by the operator, Alt+W ("World") brings it back where it was.
source "$(dirname "$0")/lib.bash"

map_window() { xdotool search --onlyvisible --name '^Tarvel World Map' 2>/dev/null | head -1 || true; }
wait_map() {
  for _ in $(seq 50); do MAP=$(map_window); [ -n "$MAP" ] && return 0; sleep 0.1; done
  fail "no world-map window"
}

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
wait_map
sleep 0.5
read -r mx my mw mh <<<"$(geometry "$TARVEL_WINDOW")"
read -r ex ey _ _ <<<"$(geometry "$MAP")"
[ "$ex" = "$mx" ] && [ "$ey" -ge $((my + mh)) ] && [ "$ey" -le $((my + mh + 40)) ] ||
  fail "world map at $ex,$ey; main window at $mx,$my size ${mw}x$mh"

python3 "$(dirname "$0")/wm_delete.py" "$MAP"
for _ in $(seq 50); do [ -z "$(map_window)" ] && break; sleep 0.1; done
[ -z "$(map_window)" ] || fail "the world map did not close"

xdotool windowfocus "$TARVEL_WINDOW"
sleep 0.3
xdotool key alt+w
wait_map
read -r ax ay _ _ <<<"$(geometry "$MAP")"
[ "$ax,$ay" = "$ex,$ey" ] || fail "World brought the map back at $ax,$ay, not $ex,$ey"

python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "world-map first-run e2e passed"
