#!/bin/bash
# First run on a 1600x1000 screen and on a 2400x1500 screen at 1.5x: every
# window, shown once, lies whole on the screen and none covers another.
# With E2E_SHOTS set to a folder, screenshots are left there.
if [ -z "${E2E_SCREEN:-}" ]; then
  E2E_SCREEN=1600x1000 bash "$0" || exit 1
  E2E_SCREEN=2400x1500 QT_SCALE_FACTOR=1.5 bash "$0" || exit 1
  exit 0
fi
source "$(dirname "$0")/lib.bash"
rm -f "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"   # an empty settings store: a first run

SCALE=${QT_SCALE_FACTOR:-1}
SW=${E2E_SCREEN%x*}
SH=${E2E_SCREEN#*x}
fail() { echo "[$E2E_SCREEN x$SCALE] $*" >&2; exit 1; }
shot() { [ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/${E2E_SCREEN}_$1.png" || true; }
describe() { echo "$(xdotool getwindowname "$1") at $(geometry "$1")"; }
whole() {
  local x y w h
  read -r x y w h <<<"$(geometry "$1")"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$SW" ] && [ $((y + h)) -le "$SH" ] ||
    fail "not whole on the ${SW}x$SH screen: $(describe "$1")"
}
overlap() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah <<<"$(geometry "$1")"
  read -r bx by bw bh <<<"$(geometry "$2")"
  [ "$ax" -lt $((bx + bw)) ] && [ "$bx" -lt $((ax + aw)) ] && [ "$ay" -lt $((by + bh)) ] && [ "$by" -lt $((ay + ah)) ]
}
no_prompt() { [ -z "$(xdotool search --onlyvisible --name 'specify your QTH' 2>/dev/null)" ]; }
# The main window's Config button, at its place in the window at 1x.
click_config() {
  local x y
  x=$(awk -v s="$SCALE" 'BEGIN { printf "%d", 533 * s }')
  y=$(awk -v s="$SCALE" 'BEGIN { printf "%d", 227 * s }')
  xdotool mousemove --window "$TARVEL_WINDOW" "$x" "$y" click 1
}

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
PROMPT=$(find_window '^Tarvel: specify your QTH location$') || fail "no QTH prompt on a first start"
e2e_wait_still "$PROMPT"
shot qth_prompt
whole "$PROMPT"
whole "$TARVEL_WINDOW"
e2e_focus "$PROMPT" GetQTH
xdotool type --delay 30 "fn31pr"
xdotool key Tab space
e2e_until no_prompt || fail "the prompt stayed open after Set"

[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+u
SUN=$(find_window '^Tarvel Sunrise/Sunset') || fail "no sunrise/sunset window"
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+y
COUNTRY=$(find_window '^Japan$') || fail "no country map of Japan"
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+d
EDITOR=$(find_window '^DXCC Database') || fail "no DXCC editor"
click_config
CONFIG=$(find_window '^Tarvel Configuration') || fail "no configuration window"
MAP=$(find_window '^Tarvel World Map') || fail "no world map"
WINDOWS="$TARVEL_WINDOW $MAP $SUN $COUNTRY $EDITOR $CONFIG"
for w in $WINDOWS; do e2e_wait_still "$w"; done
shot all_windows

AREA=0
for w in $WINDOWS; do
  whole "$w"
  read -r _ _ ww wh <<<"$(geometry "$w")"
  AREA=$((AREA + ww * wh))
done
# Where the windows together fit on the screen, none covers another.
if [ "$AREA" -le $((SW * SH)) ]; then
  set -- $WINDOWS
  while [ $# -gt 1 ]; do
    a=$1; shift
    for b in "$@"; do
      ! overlap "$a" "$b" || fail "$(describe "$a") covers $(describe "$b")"
    done
  done
else
  echo "[$E2E_SCREEN x$SCALE] the windows need more than the screen; overlap not checked"
fi

python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
echo "[$E2E_SCREEN x$SCALE] windows on screen e2e passed"
