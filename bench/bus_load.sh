#!/bin/bash
# Sibling peers answered while the program works: the real program on its
# bundled data under Xvfb, 8 peers (bench/bus_peers: one link, one lookup,
# every 100 ms, with the bus's own waits) during each long operation named,
# at rest or (--busy) beside 2 x nproc busy processes. Prints, per scenario,
# the HELLO and EXECUTE answer times and what went unanswered.
# Usage: bench/bus_load.sh [--busy] [--build DIR] [--peers PROGRAM] [SCENARIO...]
#   scenarios: idle retable newlog worldmap award alternate (default: all, in that order)
#   --build: the program's build (default build); --peers: the peers program
#   (default DIR/bench/bus_peers), so an older program can be measured with
#   the same peers.
set -euo pipefail
BUSY=0
BUILD=build
PEERS=""
SCENARIOS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --busy) BUSY=1 ;;
    --build) BUILD=$2; shift ;;
    --peers) PEERS=$2; shift ;;
    *) SCENARIOS+=("$1") ;;
  esac
  shift
done
[ ${#SCENARIOS[@]} -gt 0 ] || SCENARIOS=(idle retable newlog worldmap award alternate)
BUILD=$(cd "$BUILD" && pwd)
PEERS=${PEERS:-$BUILD/bench/bus_peers}
PEERS=$(cd "$(dirname "$PEERS")" && pwd)/$(basename "$PEERS")
FIXTURE=$BUILD/tests/progress-log-fixture
LOG_ROWS=${LOG_ROWS:-200000}
SPOTS=${SPOTS:-512}
export TARVEL_OUTPUT_DIR=$BUILD/Tarvel
for f in "$TARVEL_OUTPUT_DIR/tarvel" "$PEERS" "$FIXTURE"; do [ -x "$f" ] || { echo "no $f; build first" >&2; exit 1; }; done
export TARVEL_UNATTENDED=1  # no box waits for an operator
source "$(dirname "$0")/../tests/e2e/lib.bash"
source "$(dirname "$0")/editor.bash"

BUSY_PIDS=()
stop_busy() { for p in "${BUSY_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; BUSY_PIDS=(); }
# The program's own end is part of the run: SIGTERM, then its exit status
# is told when it is not a clean one.
PEERS_PID=""
stop_tarvel() {
  local rc=0 _
  [ -n "${TARVEL_PID:-}" ] && kill -0 "$TARVEL_PID" 2>/dev/null || return 0
  kill -TERM "$TARVEL_PID"
  for _ in $(seq 100); do kill -0 "$TARVEL_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$TARVEL_PID" 2>/dev/null && { echo "the program still runs 10 s after SIGTERM" >&2; return 0; }
  wait "$TARVEL_PID" || rc=$?
  [ "$rc" = 0 ] || echo "the program ended with status $rc after SIGTERM" >&2
}
trap 'stop_busy; [ -z "$PEERS_PID" ] || kill "$PEERS_PID" $(pgrep -P "$PEERS_PID") 2>/dev/null; stop_tarvel; e2e_cleanup' EXIT
if [ "$BUSY" = 1 ]; then
  for _ in $(seq $((2 * $(nproc)))); do (while :; do :; done) & BUSY_PIDS+=($!); done
fi

# The award log: the fixture's entities, then rows up to LOG_ROWS that no entity has.
LOG=$E2E_ROOT/Large.mdb
source "$(dirname "$0")/large_log.bash"
large_log "$FIXTURE" "$LOG" "$TARVEL_HOME/Databases/DXCC.mdb" "$LOG_ROWS"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21

# A command the program is too busy to answer in the bus's wait still runs.
bus() { "$DDE" --timeout 60000 execute Tarvel DDEServer "$1" >/dev/null 2>&1 || true; }

# Runs the scenario's steps with the peers beside them; prints their figures.
measure() {
  local name=$1 stop=$E2E_ROOT/stop-$1 peers start
  shift
  rm -f "$stop"
  "$PEERS" "$stop" 8 100 >"$E2E_ROOT/peers-$name.txt" &
  peers=$!
  PEERS_PID=$peers
  start=$(now_ms)
  "$@"
  touch "$stop"
  wait "$peers" || true
  PEERS_PID=""
  echo "== $name ($(( $(now_ms) - start )) ms$([ "$BUSY" = 1 ] && echo ", beside $((2 * $(nproc))) busy processes"))"
  cat "$E2E_ROOT/peers-$name.txt"
}

idle() { sleep 5; }

retable() {
  local i
  e2e_focus "$TARVEL_WINDOW" TarvelMain
  xdotool key alt+d
  editor=$(find_window 'DXCC Database') || fail "the DXCC editor did not show"
  for i in 1 2 3 4 5; do
    # An edit saved marks the tables stale, which offers reTable.
    editor_mark_stale "$editor" || fail "the edit did not offer Save"
    click_at EditorSaveCmdAt
    e2e_wait_for EditorSaveCmd disabled || fail "the edit was not saved"
    e2e_wait_for EditorRegenerateCmd enabled || fail "the saved edit did not offer reTable"
    if [ -z "$(e2e_state EditorNewVersion)" ]; then
      click_at EditorNewVersionAt
      e2e_wait_for FocusControl NewVersion || fail "the New version box did not take the keyboard"
      xdotool type --delay 30 "bench-$i"
      e2e_wait_for EditorNewVersion "bench-$i"
    fi
    click_at EditorRegenerateCmdAt
    e2e_until e2e_state_is EditorRegenerateCmd disabled || fail "reTable $i did not end"
  done
}

# The frame names the entity of the last lookup, the peers' DL as often as JA.
log_open() { case "$(e2e_state ProgressFrame)" in *"Progress (Large.mdb)") return 0 ;; esac; return 1; }
newlog() {
  bus "001newlog$LOG"
  e2e_until log_open || fail "the log did not open"
  # Its ACK comes once the entity's progress is shown.
  bus 001lookupJA1XYZ
}

field() { printf '<%s:%d>%s' "$1" "${#2}" "$2"; }
worldmap() {
  local i record now grids=(PM74 PM53 QN02 PM42 QM07 PM63 QN13 PM75 JO31 FN31 QF56 GG66)
  xdotool mousemove $(e2e_state EarthMapCmdAt) click 1
  now=$(date -u '+%Y-%m-%d %H:%M')
  for i in $(seq 0 $((SPOTS - 1))); do
    record=$(field p JA)$(field b 20m)$(field m CW)$(field o EU)$(field c "JA${i}ABC")$(field f "1402$((i % 10)).0")
    record+=$(field t "$now")$(field x "")$(field g "${grids[$((i % ${#grids[@]}))]}")$(field og "")$(field q "")
    bus "003plotfullcall$record"
  done
}

award() {
  log_open || newlog
  xdotool mousemove $(e2e_state EarthMapCmdAt) click 1
  e2e_until e2e_state_set PlotKindAt2 || fail "no DXCC Entities option on screen"
  xdotool mousemove $(e2e_state PlotKindAt2) click 1
  # The drawing's end: the bus answers again.
  bus 001lookupJA1XYZ
}

# With "DXCC Entities" drawn, lookups (the main window's cursor group) and
# updatestatus (the bus's group) in turn: each repaints the same walk of the log.
alternate() {
  local i status
  award
  status=$(printf '%44s' '' | tr ' ' W)
  for i in $(seq 20); do
    bus 003lookupJA1XYZ
    bus "003updatestatus$(field id 339)$(field s "$status")"
  done
}

for s in "${SCENARIOS[@]}"; do
  case "$s" in
    idle|retable|newlog|worldmap|award|alternate) measure "$s" "$s" ;;
    *) echo "no scenario $s" >&2; exit 2 ;;
  esac
done
