# Shared by the end-to-end scripts: a private program folder with the built
# databases, private XDG folders, an Xvfb display, and the running program.
set -euo pipefail

: "${TARVEL_OUTPUT_DIR:?run through ctest or set TARVEL_OUTPUT_DIR}"
E2E_ROOT=$(mktemp -d)
export TARVEL_HOME=$E2E_ROOT/Tarvel
export XDG_CONFIG_HOME=$E2E_ROOT/config
export XDG_STATE_HOME=$E2E_ROOT/state
export XDG_RUNTIME_DIR=$E2E_ROOT/run
export TARVEL_TEST_HOOKS=1
mkdir -p "$TARVEL_HOME/Databases" "$TARVEL_HOME/Maps" "$TARVEL_HOME/Help" "$XDG_CONFIG_HOME/Ostrin" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$TARVEL_OUTPUT_DIR/Databases/DXCC.mdb" "$TARVEL_HOME/Databases/"
cp -r "$TARVEL_OUTPUT_DIR/Maps/." "$TARVEL_HOME/Maps/" 2>/dev/null || true
# A stored QTH keeps the first-run QTH prompt away.
cat > "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" <<'INI'
[QTH]
LatDeg=51
LatMin=30
LatSign=-1
LonDeg=0
LonMin=7
LonSign=-1
INI

# A small IOTA database of one group (OC-001, Fiji Islands) in the program
# folder; without one the start says so in a box.
e2e_make_iota() {
  sqlite3 "$TARVEL_HOME/Databases/IOTA.mdb" <<'SQL'
  CREATE TABLE Location (tag TEXT(6), DXCCID TEXT(4), Name TEXT(80), Status TEXT(20), Notes TEXT(200),
                         lat1 REAL, lat2 REAL, lon1 REAL, lon2 REAL);
  CREATE TABLE Settings (Version TEXT(20));
  INSERT INTO Location VALUES ('OC-001', '176', 'Fiji Islands', '', '', -16.0, -19.5, 177.0, -178.0);
  INSERT INTO Settings VALUES ('fixture-1');
SQL
}

# The bus tool, a failed check's message and exit, and the time in milliseconds.
DDE="$TARVEL_OUTPUT_DIR/ostrin-dde"
fail() { echo "$*" >&2; exit 1; }
now_ms() { date +%s%3N; }

# Runs the command every tenth of a second until it succeeds. Scripts wait
# for states, never for a time; the 30 s limit only ends a wait that would
# hang (a loaded machine is slow).
e2e_until() {
  local _
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Sends each PID given (empty ones are skipped) SIGTERM, or the signal named
# first (-KILL). One that has already ended is no failure: under set -e a
# failed kill would end the EXIT trap before the rest of its clean-up, and
# what it left running would hold ctest's output open until the time-out.
e2e_stop() {
  local sig=-TERM p
  case "${1:-}" in -*) sig=$1; shift ;; esac
  for p in "$@"; do
    [ -z "$p" ] || kill "$sig" "$p" 2>/dev/null || true
  done
}

XVFB_PID=""
TARVEL_PID=""
SIBLING_PID=""
e2e_cleanup() {
  e2e_stop "$SIBLING_PID" "$TARVEL_PID"
  # The program's shutdown still writes its settings and log: let it end
  # (5 s at most) before its folders go.
  if [ -n "$TARVEL_PID" ]; then
    for _ in $(seq 50); do kill -0 "$TARVEL_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  e2e_stop "$XVFB_PID"
  rm -rf "$E2E_ROOT" 2>/dev/null || { sleep 0.5; rm -rf "$E2E_ROOT"; } || true
}
trap e2e_cleanup EXIT

# A stand-in sibling program: the Python script on standard input serves the
# bus topic named (e.g. Tessaly.DDEServer), its socket path its first
# argument and any further arguments after it. Returns once it listens.
e2e_start_sibling() {
  local socket=$XDG_RUNTIME_DIR/ostrin/$1
  shift
  mkdir -p "$XDG_RUNTIME_DIR/ostrin"
  python3 - "$socket" "$@" <&0 &
  SIBLING_PID=$!
  e2e_until test -S "$socket"
}

# Starts Xvfb on a display number it picks itself (-displayfd), so tests
# running side by side never share one server; E2E_SCREEN sets its size.
e2e_start_display() {
  local fifo=$E2E_ROOT/displayfd n=""
  mkfifo "$fifo"
  # -noreset: after its last client leaves, a server that resets refuses the
  # next connection for a moment, and the xdpyinfo probe below is such a client.
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 10 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb :$n does not answer" >&2
  return 1
}

# Starts the program and waits for its window; sets TARVEL_PID and TARVEL_WINDOW.
e2e_start_tarvel() {
  QT_QPA_PLATFORM=xcb "$TARVEL_OUTPUT_DIR/tarvel" >"$E2E_ROOT/stdout.txt" 2>&1 &
  TARVEL_PID=$!
  for _ in $(seq 300); do
    TARVEL_WINDOW=$(xdotool search --name '^Tarvel Info' 2>/dev/null | head -1 || true)
    [ -n "$TARVEL_WINDOW" ] && return 0
    kill -0 "$TARVEL_PID" 2>/dev/null || { echo "tarvel ended at start"; cat "$E2E_ROOT/stdout.txt"; return 1; }
    sleep 0.1
  done
  echo "no Tarvel window" >&2
  return 1
}

# The first visible window whose name matches, once there is one.
find_window() {
  local w=""
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# X Y WIDTH HEIGHT of a window.
geometry() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ {printf "%s ", $2}'; }

# The value the test hook last wrote for a control.
e2e_state() {
  sed -n "s/^$1=//p" "$TARVEL_HOME/TestState.txt" 2>/dev/null | head -1
}

e2e_state_is() { [ "$(e2e_state "$1")" = "$2" ]; }
e2e_state_set() { [ -n "$(e2e_state "$1")" ]; }

# Waits until a control shows a value.
e2e_wait_for() {
  e2e_until e2e_state_is "$1" "$2" && return 0
  echo "$1 is '$(e2e_state "$1")', expected '$2'" >&2
  return 1
}

# Waits until a control shows a value in a state written after this call:
# an older file may tell of a moment before what the script just saw.
e2e_state_since_is() { [ "$TARVEL_HOME/TestState.txt" -nt "$1" ] && e2e_state_is "$2" "$3"; }
e2e_wait_fresh() {
  local since=$E2E_ROOT/state-since
  touch "$since"
  e2e_until e2e_state_since_is "$since" "$1" "$2" && return 0
  echo "$1 is '$(e2e_state "$1")', expected '$2' in a state written since" >&2
  return 1
}

# Presses the Callbook button once the lookup of CALLSIGN is over. The lookup
# disables the button while it asks the callbook program (LOG, the stand-in's
# frame log) for QSL information, so the click waits for that request and
# then for the button to be enabled again.
e2e_click_callbook() {
  local log=$1 callsign=$2
  e2e_wait_line "$log" "EXECUTE 002getqslinfo$(e2e_field callsign "$callsign")" ||
    fail "the lookup of $callsign asked the callbook program nothing: $(cat "$log")"
  e2e_wait_fresh CallbookCmd enabled || fail "the Callbook button stays disabled"
  xdotool mousemove --window "$TARVEL_WINDOW" 326 253 click 1
}

# Gives a window the keyboard (no window manager runs under Xvfb) and waits
# until the program has taken it: NAME is the window's object name
# (TarvelMain, GetQTH, DXCCdata, ...). Keys typed before would be lost.
e2e_focus() {
  local window=$1 name=$2 _
  for _ in $(seq 300); do
    xdotool windowfocus "$window" 2>/dev/null || true
    e2e_state_is ActiveWindow "$name" && return 0
    sleep 0.1
  done
  echo "the $name window did not take the keyboard (active: '$(e2e_state ActiveWindow)')" >&2
  return 1
}

# Waits until a line matching the pattern is in the file.
e2e_wait_line() { e2e_until grep -q -- "$2" "$1" 2>/dev/null; }

# Waits until a window stays where it is and as large (three looks a tenth
# of a second apart agree): placed after its first show, it may still move.
e2e_wait_still() {
  local last="" now same=0 _
  for _ in $(seq 300); do
    now=$(geometry "$1")
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    [ "$same" -ge 2 ] && return 0
    last=$now
    sleep 0.1
  done
  return 1
}

# Waits for the program to end; its exit status in E2E_STATUS ("running"
# when it has not ended).
e2e_tarvel_ended() { ! kill -0 "$TARVEL_PID" 2>/dev/null; }
e2e_wait_exit() {
  E2E_STATUS=0
  if ! e2e_until e2e_tarvel_ended; then
    E2E_STATUS=running
    return 0
  fi
  wait "$TARVEL_PID" || E2E_STATUS=$?
  TARVEL_PID=""
}

e2e_no_program_error() {
  if [ -f "$TARVEL_HOME/ErrorLog.txt" ] && grep -q "program error" "$TARVEL_HOME/ErrorLog.txt"; then
    echo "ErrorLog.txt holds program errors:" >&2
    grep "program error" "$TARVEL_HOME/ErrorLog.txt" >&2
    return 1
  fi
}

# Pure red (the default plot colour) pixels of a screenshot file.
e2e_red_pixels() {
  convert "$1" -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' -format '%[fx:int(mean*w*h)]' info:
}

# One tagged field of a command record: <name:length>value.
e2e_field() { printf '<%s:%d>%s' "$1" "${#2}" "$2"; }

# The logging program's four QSOs ("plotloggedqso", status W), then the
# plot's end ("completeloggedqsos"); false when a command is refused.
e2e_plot_four_logged_qsos() {
  local q prefix band mode call grid record
  for q in "DL|20m|CW|DL1ABC|JO31" "JA|15m|SSB|JA1XYZ|PM95" "VK|40m|CW|VK2DEF|QF56" "PY|20m|FT8|PY2GHI|GG66"; do
    IFS='|' read -r prefix band mode call grid <<<"$q"
    record="$(e2e_field prefix "$prefix")$(e2e_field band "$band")$(e2e_field mode "$mode")$(e2e_field call "$call")"
    record+="$(e2e_field qsl N)$(e2e_field grid "$grid")$(e2e_field status W)"
    [ "$("$TARVEL_OUTPUT_DIR/ostrin-dde" execute Tarvel DDEServer "001plotloggedqso$record")" = ACK ] ||
      { echo "plotloggedqso refused" >&2; return 1; }
  done
  [ "$("$TARVEL_OUTPUT_DIR/ostrin-dde" execute Tarvel DDEServer 001completeloggedqsos)" = ACK ] ||
    { echo "completeloggedqsos refused" >&2; return 1; }
}

# Takes screenshots (NAME.png in $E2E_ROOT) until the count of pure-red
# pixels passes the test (-gt or -lt N); false when none does.
e2e_wait_red() { e2e_until e2e_shot_red "$@"; }
e2e_shot_red() {
  import -window root "$E2E_ROOT/$1.png"
  [ "$(e2e_red_pixels "$E2E_ROOT/$1.png")" "$2" "$3" ]
}

# Takes screenshots (NAME.png in $E2E_ROOT) until the screen has settled:
# two in a row with as many pure-red pixels. The count in E2E_RED.
e2e_settled_red_pixels() {
  local last=-1 _
  for _ in $(seq 100); do
    import -window root "$E2E_ROOT/$1.png"
    E2E_RED=$(e2e_red_pixels "$E2E_ROOT/$1.png")
    [ "$E2E_RED" = "$last" ] && return 0
    last=$E2E_RED
    sleep 0.2
  done
  return 1
}

# Plots the four QSOs and checks that their disks show: more pure-red pixels
# on the screen after than before (each disk is a few pixels at the default
# logged-QSO radius). The two screenshots are NAME_empty.png and NAME.png in
# $E2E_ROOT (and in $E2E_SHOTS when set).
e2e_plot_qsos_and_see_disks() {
  local name=$1 before shot
  e2e_settled_red_pixels "${name}_empty"
  before=$E2E_RED
  e2e_plot_four_logged_qsos || return 1
  e2e_wait_red "$name" -gt $((before + 8)) || { echo "no QSO disks drawn: $before red pixels before" >&2; return 1; }
  if [ -n "${E2E_SHOTS:-}" ]; then
    for shot in "${name}_empty" "$name"; do cp "$E2E_ROOT/$shot.png" "$E2E_SHOTS/"; done
  fi
  echo "red pixels: $before before the QSOs, $(e2e_red_pixels "$E2E_ROOT/$name.png") with 4 QSOs"
}
