#!/bin/bash
# Start-up of the real program on the bundled data under Xvfb: time from
# launch until the main window is mapped, and resident memory once it idles;
# beside it the same time of a bare Qt program (bench/startup_baseline.cpp).
# Usage: bench/startup.sh [build dir] [runs]   (defaults: build, 7)
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-7}
PROGRAM=$BUILD/Tarvel/tarvel
[ -x "$PROGRAM" ] || { echo "no $PROGRAM; build first" >&2; exit 1; }

ROOT=$(mktemp -d)
export TARVEL_HOME=$ROOT/Tarvel XDG_CONFIG_HOME=$ROOT/config XDG_STATE_HOME=$ROOT/state XDG_RUNTIME_DIR=$ROOT/run
mkdir -p "$TARVEL_HOME/Databases" "$XDG_CONFIG_HOME/Ostrin" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$BUILD/Tarvel/Databases/DXCC.mdb" "$TARVEL_HOME/Databases/"
cp -r "$BUILD/Tarvel/Maps" "$TARVEL_HOME/" 2>/dev/null || true
printf '[QTH]\nLatDeg=51\nLatMin=30\nLatSign=-1\nLonDeg=0\nLonMin=7\nLonSign=-1\n' >"$XDG_CONFIG_HOME/Ostrin/Tarvel.ini"

for n in $(seq 80 99); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$ROOT"' EXIT
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
sleep 1

# Starts $1 and waits for its first window whose name matches $2: sets
# LAUNCHED (its process id) and ELAPSED (ms from launch to the window mapped);
# with $3, then waits for a window matching it too: LATER (ms from launch).
launch() {
  local start
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1 &
  LAUNCHED=$!
  waitForWindow "$1" "$2"
  ELAPSED=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -n "${3:-}" ]; then
    waitForWindow "$1" "$3"
    LATER=$(( ($(date +%s%N) - start) / 1000000 ))
  fi
}

# Polls for the window; xdotool's own --sync polls twice a second, too
# coarse for this figure. A program that ends first ends the benchmark.
waitForWindow() {
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do
    kill -0 "$LAUNCHED" 2>/dev/null || { echo "$1 ended before its window \"$2\" showed" >&2; exit 1; }
    sleep 0.005
  done
}

# The bare Qt program of the same size, timed the same way, run by run beside
# the real one so both meet the same load. What ended just before a launch
# moves its time here by 15 to 30 ms, so the order turns each round (ABBA):
# each program comes after itself as often as after the other.
BASELINE=$BUILD/bench/startup_baseline
times=()
maps=()
rss=()
bare=()
runProgram() {
  # The world map window opens once the main window has painted.
  launch "$PROGRAM" '^Tarvel Info' '^Tarvel World Map'
  times+=("$ELAPSED")
  maps+=("$LATER")
  sleep 1.5
  rss+=($(awk '/^VmRSS/ {print int($2/1024)}' "/proc/$LAUNCHED/status"))
  kill -TERM "$LAUNCHED"; wait "$LAUNCHED" || true
}
runBaseline() {
  [ -x "$BASELINE" ] || return 0
  launch "$BASELINE" '^Baseline Info'
  bare+=("$ELAPSED")
  kill -TERM "$LAUNCHED"; wait "$LAUNCHED" || true
}
for round in $(seq "$RUNS"); do
  if [ $((round % 2)) -eq 1 ]; then runProgram; runBaseline; else runBaseline; runProgram; fi
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "start-up to window shown (ms): ${times[*]}  median $(median "${times[@]}")"
echo "start-up to the world map window shown too (ms): ${maps[*]}  median $(median "${maps[@]}")"
echo "resident memory after start (MB): ${rss[*]}  median $(median "${rss[@]}")"
if [ ${#bare[@]} -gt 0 ]; then
  echo "bare Qt program, 60 controls and a 604x304 picture window (ms): ${bare[*]}  median $(median "${bare[@]}")"
  awk -v a="$(median "${times[@]}")" -v b="$(median "${bare[@]}")" 'BEGIN {printf "ratio of the medians: %.2f\n", a / b}'
fi
