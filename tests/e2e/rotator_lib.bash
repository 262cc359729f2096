# Shared by the rotator end-to-end scripts: a Yaesu rotator on port 1 played
# by a pseudo-terminal that records what it receives, and the program started
# with that rotator enabled and its port open.
source "$(dirname "$0")/lib.bash"
PTY_PID=""
trap 'e2e_stop "$PTY_PID"; e2e_cleanup' EXIT

# Everything the rotator received so far, as one hex string.
received() { tr -d '\n' <"$E2E_ROOT/capture.hex" 2>/dev/null; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
has_received() { case "$(received)" in *"$1"*) return 0 ;; esac; return 1; }
wait_received() {
  e2e_until has_received "$1" && return 0
  echo "the rotator did not receive $1; it has: $(received)" >&2
  return 1
}

# The rotator's line, the stored enabled rotator, the program; then the
# stored speed the port's opening sends (fast).
rotator_start() {
  python3 "$(dirname "$0")/pty_capture.py" "$E2E_ROOT/pty.path" "$E2E_ROOT/capture.hex" &
  PTY_PID=$!
  e2e_until test -s "$E2E_ROOT/pty.path"
  DEVICE=$(cat "$E2E_ROOT/pty.path")
  [ -n "$DEVICE" ] || fail "no pseudo-terminal"
  cat >>"$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" <<INI
[Rotor]
RotorEnable=1
RotorModel=3
RotorPort=1
RotorPortDevice1=$DEVICE
INI
  e2e_start_display
  e2e_start_tarvel
  e2e_wait_for LoadState 21
  wait_received "$(hex $'X4\r')"
}
