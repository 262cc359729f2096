#!/bin/bash
# Start-up of the real program on the bundled data under Xvfb: time from
# launch until the main window is mapped, and resident memory once it idles.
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
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$ROOT"' EXIT
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
sleep 1

times=()
rss=()
for _ in $(seq "$RUNS"); do
  start=$(date +%s%N)
  "$PROGRAM" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync polls twice a second, too coarse for this figure.
  until xdotool search --onlyvisible --name '^Tarvel Info' >/dev/null 2>&1; do sleep 0.005; done
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
  sleep 1.5
  rss+=($(awk '/^VmRSS/ {print int($2/1024)}' "/proc/$pid/status"))
  kill -TERM "$pid"; wait "$pid" || true
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "start-up to window shown (ms): ${times[*]}  median $(median "${times[@]}")"
echo "resident memory after start (MB): ${rss[*]}  median $(median "${rss[@]}")"
