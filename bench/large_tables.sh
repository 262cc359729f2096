#!/bin/bash
# Memory and time of the real program with large tables under Xvfb: an
# IOTA.mdb of IOTA_ROWS groups (time from launch to the end of the start and
# resident memory then), and an award log of LOG_ROWS Progress rows opened by
# "newlog" (resident memory with the log open, with its entity shown, with
# the "DXCC Entities" plot drawn and after the log is closed), and the peak.
# Usage: bench/large_tables.sh [build dir] [IOTA rows] [log rows]
#        (defaults: build, 1000000, 2000000)
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
IOTA_ROWS=${2:-1000000}
LOG_ROWS=${3:-2000000}
PROGRAM=$BUILD/Tarvel/tarvel
DDE=$BUILD/Tarvel/ostrin-dde
FIXTURE=$BUILD/tests/progress-log-fixture
for f in "$PROGRAM" "$DDE" "$FIXTURE"; do [ -x "$f" ] || { echo "no $f; build first" >&2; exit 1; }; done

ROOT=$(mktemp -d)
export TARVEL_HOME=$ROOT/Tarvel XDG_CONFIG_HOME=$ROOT/config XDG_STATE_HOME=$ROOT/state XDG_RUNTIME_DIR=$ROOT/run
export TARVEL_TEST_HOOKS=1
mkdir -p "$TARVEL_HOME/Databases" "$XDG_CONFIG_HOME/Ostrin" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$BUILD/Tarvel/Databases/DXCC.mdb" "$TARVEL_HOME/Databases/"
cp -r "$BUILD/Tarvel/Maps" "$TARVEL_HOME/" 2>/dev/null || true
printf '[QTH]\nLatDeg=51\nLatMin=30\nLatSign=-1\nLonDeg=0\nLonMin=7\nLonSign=-1\n' >"$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"

# IOTA groups EU-000 .. and on: the first holds a real box, the rest are made up.
sqlite3 "$TARVEL_HOME/Databases/IOTA.mdb" <<SQL
CREATE TABLE Location (tag TEXT(6), DXCCID TEXT(4), Name TEXT(80), Status TEXT(20), Notes TEXT(200),
                       lat1 REAL, lat2 REAL, lon1 REAL, lon2 REAL);
CREATE TABLE Settings (Version TEXT(20));
INSERT INTO Settings VALUES ('bench-1');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $IOTA_ROWS - 1)
INSERT INTO Location SELECT printf('X%07d', i), '230', 'Group ' || i, '', '', 54.1, 54.2, 7.8, 7.9 FROM n;
UPDATE Location SET tag = 'EU-042', Name = 'Heligoland' WHERE rowid = $IOTA_ROWS;
SQL

# The award log: the bundled entities, then rows up to LOG_ROWS that no entity has.
LOG=$ROOT/Large.mdb
source "$(dirname "$0")/large_log.bash"
large_log "$FIXTURE" "$LOG" "$TARVEL_HOME/Databases/DXCC.mdb" "$LOG_ROWS"

for n in $(seq 80 99); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
XVFB=$!
PID=""
trap '[ -n "$PID" ] && kill $PID 2>/dev/null; kill $XVFB 2>/dev/null; rm -rf "$ROOT"' EXIT
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
sleep 1

state() { sed -n "s/^$1=//p" "$TARVEL_HOME/TestState.txt" 2>/dev/null | head -1; }
waitFor() {
  for _ in $(seq 1200); do [ "$(state "$1")" = "$2" ] && return 0; sleep 0.05; done
  echo "$1 is '$(state "$1")', expected '$2'" >&2; return 1
}
rss() { awk '/^VmRSS/ {printf "%.0f MB", $2 / 1024}' "/proc/$PID/status"; }
# A command the program is too busy to answer within the bus time-out still runs.
bus() { "$DDE" execute Tarvel DDEServer "001$1" >/dev/null 2>&1 || echo "(001$1 unanswered within the bus time-out)"; }

start=$(date +%s%N)
/usr/bin/time -v -o "$ROOT/time.txt" "$PROGRAM" >"$ROOT/out.txt" 2>&1 &
TIMEPID=$!
for _ in $(seq 100); do PID=$(pgrep -P $TIMEPID || true); [ -n "$PID" ] && break; sleep 0.05; done
waitFor LoadState 21
echo "IOTA.mdb of $IOTA_ROWS groups: start $(( ($(date +%s%N) - start) / 1000000 )) ms, resident $(rss)"
sleep 2
echo "idle after the start: $(rss)"

bus "newlog$LOG"
waitFor ProgressFrame "Progress (Large.mdb)"
echo "log of $LOG_ROWS Progress rows open: $(rss)"
bus lookupJA1XYZ
waitFor ProgressFrame "JA Progress (Large.mdb)"
echo "its entity shown: $(rss)"
# "DXCC Entities" on the world map walks the whole table ("World" shows the
# map first); the walk's end is the bus answering again.
xdotool mousemove $(state EarthMapCmdAt) click 1
sleep 1
xdotool mousemove $(state PlotKindAt2) click 1
walk=$(date +%s%N)
sleep 0.5
"$DDE" execute Tarvel DDEServer 001lookupJA1XYZ >/dev/null 2>&1 || true
echo "the DXCC Entities plot drawn (at least $(( ($(date +%s%N) - walk) / 1000000 )) ms): $(rss)"
bus "newlog$ROOT/none.mdb"
waitFor ProgressFrame "(disabled)"
sleep 1
echo "log closed: $(rss)"

kill "$PID"
wait $TIMEPID || true
PID=""
echo "peak resident: $(awk -F': ' '/Maximum resident/ {printf "%.0f MB", $2 / 1024}' "$ROOT/time.txt")"
