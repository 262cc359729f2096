#!/bin/bash
# Local peers that flood, talk at once or hold connections open in silence:
# floods of bad commands leave the error log small (like lines counted, not
# written each), four peers talking at once are all answered, and silent
# connections, opened again as soon as they are closed, never keep a sibling
# off the bus.
source "$(dirname "$0")/lib.bash"
log_size() { stat -c %s "$TARVEL_HOME/ErrorLog.txt" 2>/dev/null || echo 0; }
wait_for_log() { e2e_wait_line "$TARVEL_HOME/ErrorLog.txt" "$1"; }

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21

# A peer that speaks the bus frames itself, as fast as it is answered.
cat >"$E2E_ROOT/peer.py" <<'PY'
import os, socket, struct, sys, threading
FOLDER = os.path.join(os.environ["XDG_RUNTIME_DIR"], "ostrin")
class Peer:
    def __init__(self, app, topic, timeout=10):
        self.s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.s.settimeout(timeout)
        self.s.connect(os.path.join(FOLDER, app + "." + topic))
        self.serial = 0
        self.buf = b""
        assert self.ask(1, topic) == 3, "HELLO refused"
    def ask(self, kind, text):
        self.serial += 1
        f = text.encode()
        body = bytes([kind]) + struct.pack(">I", self.serial) + struct.pack(">I", len(f)) + f
        self.s.sendall(struct.pack(">I", len(body)) + body)
        while True:
            while len(self.buf) < 4 or len(self.buf) < 4 + struct.unpack(">I", self.buf[:4])[0]:
                data = self.s.recv(65536)
                if not data: raise EOFError("closed")
                self.buf += data
            n = struct.unpack(">I", self.buf[:4])[0]
            body, self.buf = self.buf[4:4 + n], self.buf[4 + n:]
            if struct.unpack(">I", body[1:5])[0] == self.serial: return body[0]
    def execute(self, command): return self.ask(2, command)
def field(name, value): return "<%s:%d>%s" % (name, len(value), value)
PY

# flood NAME TOPIC [COUNT PAUSE]: COUNT (10,000) bad commands, made by the
# python expression on stdin from i, PAUSE seconds apart; the error log may
# grow by less than 100 KB.
flood() {
  local name=$1 topic=$2 count=${3:-10000} pause=${4:-0} before after
  before=$(log_size)
  PYTHONPATH=$E2E_ROOT python3 - "$topic" "$(cat)" "$count" "$pause" <<'PY' || fail "$name: the flood was not answered"
import sys, time
from peer import Peer, field
p = Peer("Tarvel", sys.argv[1])
make = eval("lambda i: " + sys.argv[2])
for i in range(int(sys.argv[3])):
    assert p.execute(make(i)) in (3, 4)
    if float(sys.argv[4]): time.sleep(float(sys.argv[4]))
PY
  after=$(log_size)
  echo "$name: error log grew by $((after - before)) bytes"
  [ $((after - before)) -lt 102400 ] || fail "$name grew the error log by $((after - before)) bytes"
}

flood "bad plotgrid" DDEServer <<<'"003plotgrid" + ("ZZ%d" % i)'
grep -q 'DoPlotGrid: "ZZ0" is not a grid square' "$TARVEL_HOME/ErrorLog.txt" || fail "no line for the first bad grid"
now=$(date -u '+%Y-%m-%d %H:%M')
flood "bad plotfullcall" DDEServer <<<"\"003plotfullcall\" + field('p','JA') + field('b','20m') + field('m','CW') + field('o','EU') + field('c','JA%dABC' % i) + field('f', ['x%d' % i, '14025.0', '14025.0'][i % 3]) + field('t', ['$now', 'never %d' % i, '$now'][i % 3]) + field('x','') + field('g','PM95') + field('og', ['', '', 'Q%d' % i][i % 3]) + field('q','')"
for what in "frequency" "time" "other grid"; do
  grep -q "left out, $what" "$TARVEL_HOME/ErrorLog.txt" || fail "no line for the first bad $what"
done
flood "bad serial" DDEServer <<<'"%03x" % (0xa00 + i % 1000) + "plotgrid"'
flood "bad announcement serial" DDEClient <<<'"x%02dstart" % (i % 100)'
for module in DDEServer.LinkExecute DDEClient.Form_LinkExecute; do
  grep -q "$module: refused .*: its first three characters are no program number" "$TARVEL_HOME/ErrorLog.txt" ||
    fail "no refusal of the first bad serial to $module"
done
# Each record is read on a timer that the next one restarts: apart, each is read.
flood "bad log record" DDEServer 3000 0.003 <<<'"003log" + field("CALL", "JA%d" % i)'
wait_for_log "no <EOR> in log record" || fail "no line for the bad log record"

# Four peers at once, each alternating two commands: every command answered.
PYTHONPATH=$E2E_ROOT python3 - <<'PY' || fail "a peer went unanswered"
import sys, threading
from peer import Peer
pairs = [("003clearspots", "003plotgridFN42"), ("003lookupJA1XYZ", "003test")] * 2
done = []
def talk(pair):
    p = Peer("Tarvel", "DDEServer")
    for i in range(40):
        assert p.execute(pair[i % 2]) in (3, 4)
    done.append(pair)
threads = [threading.Thread(target=talk, args=(pair,)) for pair in pairs]
for t in threads: t.start()
for t in threads: t.join(60)
print("%d of 4 peers answered every command" % len(done))
sys.exit(0 if len(done) == 4 else 1)
PY

# Forty connections that never say a word, each opened again as soon as the
# program closes it; once the program has closed a first forty, siblings say
# HELLO and ask while the churn goes on: each is served within a second
# (measured in the sibling, from its connect to the answer), and a lookup
# with the bus tool is answered too.
PYTHONPATH=$E2E_ROOT python3 - "$XDG_RUNTIME_DIR/ostrin/Tarvel.DDEServer" "$DDE" <<'PY' || fail "a sibling was kept off the bus"
import socket, subprocess, sys, threading, time
from peer import Peer
path, dde = sys.argv[1], sys.argv[2]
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
for _ in range(40): threading.Thread(target=silent, daemon=True).start()
limit = time.monotonic() + 60
while closed[0] < 40 and time.monotonic() < limit: time.sleep(0.05)
if closed[0] < 40: sys.exit("the silent connections were not closed: %d" % closed[0])
before = closed[0]
worst = 0.0
for _ in range(10):
    start = time.monotonic()
    sibling = Peer("Tarvel", "DDEServer")
    assert sibling.execute("003test") == 3, "003test refused"
    worst = max(worst, time.monotonic() - start)
    sibling.s.close()
lookup = subprocess.run([dde, "execute", "Tarvel", "DDEServer", "003lookupJA1XYZ"], capture_output=True, text=True)
churned = closed[0] - before
print("10 siblings served, the slowest in %.0f ms, while %d silent connections were closed; lookup: %s"
      % (worst * 1000, churned, (lookup.stdout + lookup.stderr).strip()))
if lookup.stdout.strip() != "ACK": sys.exit("the lookup was not answered")
if churned == 0: sys.exit("the silent connections stopped churning")
sys.exit(0 if worst < 1.0 else "a sibling waited %.0f ms" % (worst * 1000))
PY
wait_for_log "no HELLO" || fail "the silent connections were not logged"
echo "hostile peers e2e passed"
