#!/bin/bash
# A peer's burst of plot commands ends as spots on the world map, and a
# double click on a spot sends the exact commands that work the station: a
# fake transceiver-control program, logger and callbook program (ostrin-dde
# serve) record what arrives. With E2E_SHOT=<file> the map is saved there.
source "$(dirname "$0")/lib.bash"
PEERS=()
trap 'e2e_stop "${PEERS[@]}"; e2e_cleanup' EXIT

fail() {
  echo "$*" >&2
  for f in "$E2E_ROOT"/*.txt "$TARVEL_HOME/ErrorLog.txt"; do [ -f "$f" ] && { echo "== $f"; tail -20 "$f"; } >&2; done
  exit 1
}
wait_line() {
  e2e_until grep -qxF -- "$2" "$1" 2>/dev/null && return 0
  fail "no line '$2' in $1"
}
serve() {  # serve LOG APP TOPIC [--item ...]
  local log=$1; shift
  "$DDE" serve "$@" >"$log" 2>&1 &
  PEERS+=($!)
  wait_line "$log" "SERVING $1 $2"
}
field() { printf '<%s:%d>%s' "$1" "${#2}" "$2"; }

# The peers are up before Tarvel starts, so its start-up connects to them.
serve "$E2E_ROOT/galvin_ui.txt" "CI-V Galvin" CIV_GalvinUI --item FreqDisplay=14025.0
serve "$E2E_ROOT/galvin.txt" "CI-V Galvin" DDEServer --item Mode=CW
serve "$E2E_ROOT/tessaly.txt" Tessaly DDEServer --item Version=430 --item CallbookResult=
serve "$E2E_ROOT/corvath.txt" Corvath DDEServer

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
# The world map: the visible window that is not the main window (its
# caption follows the main window's error-log notice).
MAP=""
for _ in $(seq 100); do
  MAP=$(xdotool search --onlyvisible --name . 2>/dev/null | while read -r w; do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in "Tarvel Info"*|"") ;; *) echo "$w";; esac
  done | head -1 || true)
  [ -n "$MAP" ] && break
  sleep 0.1
done
[ -n "$MAP" ] || fail "no world map window"

# The burst: 60 spots of JA stations on a grid square each, and one QSO
# whose peer text would be markup if it were taken as such.
now=$(date -u '+%Y-%m-%d %H:%M')
fields=(PM74 PM53 QN02 PM42 QM07 PM63 QN13 PM75)  # all 2 degrees or more from PM95
for i in $(seq 0 59); do
  grid=${fields[$((i % 8))]}
  record=$(field p JA)$(field b 20m)$(field m CW)$(field o EU)$(field c "JA${i}ABC")$(field f "1402$((i % 10)).0")
  record+=$(field t "$now")$(field x "")$(field g "$grid")$(field og "")$(field q "")
  [ "$("$DDE" execute Tarvel DDEServer "003plotfullcall$record")" = ACK ] || fail "plotfullcall $i refused"
done
# Exactly on PM95's south-west corner: the spot the double click below takes.
# Its frequencies as a peer may write them: the transceiver gets them plain.
record=$(field p JA)$(field b 20m)$(field m CW)$(field o EU)$(field c "JA1<b>X")$(field f "014025.")
record+=$(field t "$now")$(field x "")$(field g PM95)$(field og "")$(field q "+14027.0")
[ "$("$DDE" execute Tarvel DDEServer "003plotfullcall$record")" = ACK ] || fail "the last plotfullcall refused"
[ "$("$DDE" execute Tarvel DDEServer 003plotgridJO01)" = ACK ] || fail "plotgrid refused"
[ "$("$DDE" execute Tarvel DDEServer 003plotprefixVK)" = ACK ] || fail "plotprefix refused"

# The map settles: spots drawn there, in the plot colour (red by default).
shot=${E2E_SHOT:-$E2E_ROOT/map.png}
# PM95's corner (138 E, 35 N) on the 604 x 304 picture at the window's top left.
x=$(( (138 + 180) * 604 / 360 )) y=$(( (90 - 35) * 304 / 180 ))
pixel_at_corner() { import -window "$MAP" "$shot" && convert "$shot" -format "%[pixel:p{$x,$y}]" info:; }
spot_at_corner() { case "$(pixel_at_corner)" in *"255,0,0"*|red) return 0;; esac; return 1; }
e2e_until spot_at_corner || fail "no spot at $x,$y of the map (pixel $(pixel_at_corner))"

# Double click on it: the transceiver tunes (CW, split), the logger gets a
# new entry, the callbook program a QSL-route request.
xdotool mousemove --window "$MAP" "$x" "$y"
xdotool click --repeat 2 --delay 60 1
# "Set Xcvr split" is checked by default: the split follows the QSY.
wait_line "$E2E_ROOT/galvin.txt" "EXECUTE 000split14027"
expected="EXECUTE 000xcvrfreqmode$(field xcvrfreq 14025)$(field xcvrmode CW)
EXECUTE 000split14027"
[ "$(grep '^EXECUTE' "$E2E_ROOT/galvin.txt")" = "$expected" ] || fail "the transceiver got other commands"
wait_line "$E2E_ROOT/corvath.txt" \
  "EXECUTE 001newentry$(field entrycallsign 'JA1<b>X')$(field entryfreq 14.0250)$(field entrymode CW)$(field rotate 0)$(field logfilter call)$(field prefix JA)$(field grid PM95)"
wait_line "$E2E_ROOT/tessaly.txt" "EXECUTE 002getqslinfo$(field callsign 'JA1<b>X')"
e2e_wait_for Prefix 'JA1<b>X'

e2e_no_program_error
echo "plotting e2e passed"
