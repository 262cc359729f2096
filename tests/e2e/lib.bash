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

XVFB_PID=""
TARVEL_PID=""
e2e_cleanup() {
  [ -n "$TARVEL_PID" ] && kill "$TARVEL_PID" 2>/dev/null || true
  # The program's shutdown still writes its settings and log: let it end
  # (5 s at most) before its folders go.
  if [ -n "$TARVEL_PID" ]; then
    for _ in $(seq 50); do kill -0 "$TARVEL_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_ROOT" 2>/dev/null || { sleep 0.5; rm -rf "$E2E_ROOT"; } || true
}
trap e2e_cleanup EXIT

# Starts Xvfb on a display number it picks itself (-displayfd), so tests
# running side by side never share one server.
e2e_start_display() {
  local fifo=$E2E_ROOT/displayfd n=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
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
  for _ in $(seq 100); do
    TARVEL_WINDOW=$(xdotool search --name '^Tarvel Info' 2>/dev/null | head -1 || true)
    [ -n "$TARVEL_WINDOW" ] && return 0
    kill -0 "$TARVEL_PID" 2>/dev/null || { echo "tarvel ended at start"; cat "$E2E_ROOT/stdout.txt"; return 1; }
    sleep 0.1
  done
  echo "no Tarvel window" >&2
  return 1
}

# The value the test hook last wrote for a control.
e2e_state() {
  sed -n "s/^$1=//p" "$TARVEL_HOME/TestState.txt" 2>/dev/null | head -1
}

# Waits until a control shows a value (up to 10 s: a loaded machine is slow).
e2e_wait_for() {
  local name=$1 want=$2
  for _ in $(seq 100); do
    [ "$(e2e_state "$name")" = "$want" ] && return 0
    sleep 0.1
  done
  echo "$name is '$(e2e_state "$name")', expected '$want'" >&2
  return 1
}

# Waits (up to 5 s) for the program to end; its exit status in E2E_STATUS.
e2e_wait_exit() {
  E2E_STATUS=0
  for _ in $(seq 50); do
    kill -0 "$TARVEL_PID" 2>/dev/null || break
    sleep 0.1
  done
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
