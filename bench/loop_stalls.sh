#!/bin/bash
# How long the window's event loop is held by each long operation: a peer
# of the bus sends a lookup every 50 ms (bench/loop_probe.py) while the
# running program, under Xvfb on its bundled data, does one operation, and
# its slowest answers are printed (a command waits for the event loop, so
# the slowest answer is the longest step). The operations: a newlog of a
# log of LOG_ROWS Progress rows, "DXCC Entities" drawn from it on the world
# map, the world map shown with 512 spots, and reTable from the DXCC editor
# (RETABLES runs).
# Usage: bench/loop_stalls.sh [build dir] [log rows] [reTables]
#        (defaults: build, 200000, 5)
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
LOG_ROWS=${2:-200000}
RETABLES=${3:-5}
export TARVEL_OUTPUT_DIR=$BUILD/Tarvel
FIXTURE=$BUILD/tests/progress-log-fixture
PROBE=$(dirname "$0")/loop_probe.py
source "$(dirname "$0")/../tests/e2e/lib.bash"
source "$(dirname "$0")/editor.bash"
export TARVEL_UNATTENDED=1
trap 'e2e_cleanup' EXIT
e2e_make_iota

LOG=$E2E_ROOT/Large.mdb
source "$(dirname "$0")/large_log.bash"
large_log "$FIXTURE" "$LOG" "$TARVEL_HOME/Databases/DXCC.mdb" "$LOG_ROWS"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
SOCKET=$XDG_RUNTIME_DIR/ostrin/Tarvel.DDEServer
PROBE_PID=""
probe_start() {
  rm -f "$E2E_ROOT/stop" "$E2E_ROOT/stop.ready"
  python3 "$PROBE" "$SOCKET" "$E2E_ROOT/stop" 50 >"$E2E_ROOT/probe.txt" &
  PROBE_PID=$!
  e2e_until test -e "$E2E_ROOT/stop.ready"
  sleep 0.3  # a few quiet answers first
}
probe_stop() {
  sleep 0.5  # quiet answers after the operation
  touch "$E2E_ROOT/stop"
  wait "$PROBE_PID" || true
  echo "$1: $(cat "$E2E_ROOT/probe.txt")"
}
quiet() { "$DDE" --timeout 60000 execute Tarvel DDEServer "$1" >/dev/null; }

probe_start
probe_stop "at rest"

probe_start
quiet "003newlog$LOG"
probe_stop "newlog of $LOG_ROWS rows"

# The world map, then "DXCC Entities" drawn from the log.
click_at EarthMapCmdAt
e2e_until e2e_state_set PlotKindAt2
quiet 003test
probe_start
click_at PlotKindAt2
quiet 003test
probe_stop "DXCC Entities of $LOG_ROWS rows"
click_at PlotKindAt0
# A path that is no log is refused now, and the large log stays open.
quiet "003newlog$E2E_ROOT/none.mdb" 2>/dev/null || true

# 512 spots in the table, then the world map shown again.
for i in $(seq 1 512); do printf '003plotcallK%dAB\n' "$i"; done | python3 "$PROBE" "$SOCKET" -
map=$(find_window 'World Map' || true)
[ -n "$map" ] && xdotool windowclose "$map" 2>/dev/null || true
quiet 003test
probe_start
click_at EarthMapCmdAt
find_window 'World Map' >/dev/null || true
quiet 003test
probe_stop "the world map shown with 512 spots"

# reTable from the editor: a saved edit offers it, and a finished run
# withdraws it.
e2e_focus "$TARVEL_WINDOW" TarvelMain
xdotool key alt+d
editor=$(find_window 'DXCC Database') || fail "the DXCC editor did not show"
for run in $(seq 1 "$RETABLES"); do
  editor_mark_stale "$editor"
  click_at EditorSaveCmdAt
  e2e_wait_for EditorRegenerateCmd enabled
  probe_start
  click_at EditorRegenerateCmdAt
  e2e_wait_for EditorRegenerateCmd disabled
  quiet 003test
  probe_stop "reTable $run"
done
