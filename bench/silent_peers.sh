#!/bin/bash
# The idle program's processor time beside silent bus peers that connect,
# never speak and connect again as soon as they are closed: more of them
# than the program lets wait for a HELLO at a time. Prints the program's
# share of one processor over the measured seconds and how many connections
# it closed meanwhile.
# Usage: bench/silent_peers.sh [build dir] [peers] [seconds]   (defaults: build, 40, 10)
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
PEERS=${2:-40}
SECONDS_MEASURED=${3:-10}
export TARVEL_OUTPUT_DIR=$BUILD/Tarvel
[ -x "$TARVEL_OUTPUT_DIR/tarvel" ] || { echo "no $TARVEL_OUTPUT_DIR/tarvel; build first" >&2; exit 1; }
export TARVEL_UNATTENDED=1  # no box waits for an operator
source "$(dirname "$0")/../tests/e2e/lib.bash"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21

python3 - "$XDG_RUNTIME_DIR/ostrin/Tarvel.DDEServer" "$PEERS" "$SECONDS_MEASURED" "$TARVEL_PID" <<'PY'
import os, socket, sys, threading, time
path, peers, seconds, pid = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
closed = [0]
lock = threading.Lock()
def silent():
    while True:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(path)
            s.recv(1)  # returns once the program closes it
        except OSError:
            pass
        s.close()
        with lock: closed[0] += 1
def cpu():  # the program's user and system time, in clock ticks
    fields = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])
for _ in range(peers): threading.Thread(target=silent, daemon=True).start()
time.sleep(2)  # the table fills and the churn settles
before, start, closed0 = cpu(), time.monotonic(), closed[0]
time.sleep(seconds)
used = (cpu() - before) / os.sysconf("SC_CLK_TCK")
took = time.monotonic() - start
print("%d silent peers: the program used %.1f %% of a processor over %.0f s; %d connections closed (%.0f a second)"
      % (peers, 100 * used / took, took, closed[0] - closed0, (closed[0] - closed0) / took))
PY
