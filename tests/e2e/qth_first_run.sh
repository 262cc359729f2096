#!/bin/bash
# First start with no QTH stored: the QTH prompt opens, a grid square typed
# there and Set write [QTH]; a lookup over the bus then measures from that
# QTH; the sunrise/sunset window and the country map open beside the main
# window, neither over the other nor over the world map. The windows never
# shown in that run store no place, so at the next start the DXCC editor and
# the configuration window open beside the main window too. With E2E_SHOTS
# set to a folder, screenshots are left there.
source "$(dirname "$0")/lib.bash"
rm -f "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"   # an empty settings store
cp -r "$TARVEL_OUTPUT_DIR/Help/." "$TARVEL_HOME/Help/" 2>/dev/null || true

INI="$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"
shot() { [ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/$1.png" || true; }
# Whether two windows' rectangles share a pixel.
overlap() {
  local ax ay aw ah bx by bw bh
  read -r ax ay aw ah <<<"$(geometry "$1")"
  read -r bx by bw bh <<<"$(geometry "$2")"
  [ "$ax" -lt $((bx + bw)) ] && [ "$bx" -lt $((ax + aw)) ] && [ "$ay" -lt $((by + bh)) ] && [ "$by" -lt $((ay + ah)) ]
}

# Room beside the main window for the DXCC editor and the configuration window.
E2E_SCREEN=${E2E_SCREEN:-1600x1000}
no_prompt() { [ -z "$(xdotool search --onlyvisible --name 'specify your QTH' 2>/dev/null)" ]; }

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
PROMPT=$(find_window '^Tarvel: specify your QTH location$') || fail "no QTH prompt on a first start"
shot qth_prompt

e2e_focus "$PROMPT" GetQTH
xdotool type --delay 30 "fn31pr"
xdotool key Tab space          # from the grid box to its Set button
e2e_wait_line "$INI" '^LatDeg=' || true
for kv in LatDeg=41 LatMin=42 LatSign=-1 LonDeg=72 LonMin=45 LonSign=-1; do
  grep -qx "$kv" "$INI" || fail "[QTH] lacks $kv: $(sed -n '/^\[QTH\]/,/^\[/p' "$INI")"
done
e2e_until no_prompt || fail "the prompt stayed open after Set"

[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
# From 41 42' N, 72 45' W to the JA1 district's place (35 48' N, 139 43' E).
[ "$("$DDE" request Tarvel TarvelMain ShortPath)" = 333 ] || fail "short path $("$DDE" request Tarvel TarvelMain ShortPath)"
[ "$("$DDE" request Tarvel TarvelMain Longpath)" = 153 ] || fail "long path $("$DDE" request Tarvel TarvelMain Longpath)"
DIST=$("$DDE" request Tarvel TarvelMain Distance)
[ "$DIST" -gt 6600 ] && [ "$DIST" -lt 6800 ] || fail "distance $DIST miles"

e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+u
SUN=$(find_window '^Tarvel Sunrise/Sunset') || fail "no sunrise/sunset window"
xdotool key alt+y
COUNTRY=$(find_window '^Japan$') || fail "no country map of Japan"
MAP=$(find_window '^Tarvel World Map') || fail "no world map"
for w in "$SUN" "$COUNTRY" "$MAP"; do e2e_wait_still "$w"; done
shot qth_sun_country
read -r mx my mw mh <<<"$(geometry "$TARVEL_WINDOW")"
read -r sx sy _ _ <<<"$(geometry "$SUN")"
[ "$sx" -ge $((mx + mw)) ] || fail "the sunrise/sunset window at $sx,$sy covers the main window ($mx,$my ${mw}x$mh)"
read -r _ _ cw ch <<<"$(geometry "$COUNTRY")"
[ "$cw" -ge 100 ] && [ "$ch" -ge 100 ] || fail "country map ${cw}x$ch"
for pair in "$SUN $COUNTRY" "$SUN $MAP" "$COUNTRY $MAP" "$COUNTRY $TARVEL_WINDOW"; do
  read -r a b <<<"$pair"
  ! overlap "$a" "$b" || fail "$(xdotool getwindowname "$a") ($(geometry "$a")) covers $(xdotool getwindowname "$b") ($(geometry "$b"))"
done

python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
e2e_no_program_error
for w in TarvelConfig DXCCdata; do
  ! grep -qi "^${w}Left=" "$INI" || fail "$w, never shown, stored a place: $(grep -i "^${w}" "$INI" | tr '\n' ' ')"
done

e2e_start_tarvel
e2e_wait_for LoadState 21
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+d
EDITOR=$(find_window '^DXCC Database') || fail "no DXCC editor at the second start"
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool mousemove --window "$TARVEL_WINDOW" 533 227 click 1   # the Config button
CONFIG=$(find_window '^Tarvel Configuration') || fail "no configuration window at the second start"
for w in "$EDITOR" "$CONFIG" "$TARVEL_WINDOW"; do e2e_wait_still "$w"; done
shot second_start
for w in "$EDITOR" "$CONFIG"; do
  ! overlap "$w" "$TARVEL_WINDOW" || fail "$(xdotool getwindowname "$w") ($(geometry "$w")) covers the main window ($(geometry "$TARVEL_WINDOW"))"
done
python3 "$(dirname "$0")/wm_delete.py" "$TARVEL_WINDOW"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS at the second start"
e2e_no_program_error
echo "QTH first-run e2e passed"
