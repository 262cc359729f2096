#!/bin/bash
# A signal that ends the program (SIGTERM, a hang-up when its terminal or
# connection goes, SIGQUIT, SIGINT, and the others whose default is to end:
# SIGUSR1, SIGPWR, the real-time ones...) takes the normal close path:
# settings saved, status 0, a log line naming the signal, no errors; one more
# during the shutdown lets it finish.
source "$(dirname "$0")/lib.bash"

e2e_start_display
INI=$XDG_CONFIG_HOME/Ostrin/Tarvel.ini
log=$TARVEL_HOME/ErrorLog.txt
for row in "TERM|SIGTERM (termination request)" \
           "HUP|SIGHUP (hang-up: the terminal or connection closed)" \
           "QUIT|SIGQUIT (quit)" \
           "INT|SIGINT (interrupt)" \
           "USR1|SIGUSR1 (user signal 1)" \
           "USR2|SIGUSR2 (user signal 2)" \
           "ALRM|SIGALRM (alarm clock)" \
           "XCPU|SIGXCPU (CPU time limit reached)" \
           "PWR|SIGPWR (power failure)" \
           "RTMIN|SIGRTMIN+0 (real-time signal)" \
           "TERM USR1|" \
           "TERM PWR|"; do
  sigs=${row%%|*} line=${row#*|} sig=${row%%|*}
  sed -i '/^PathStep=/d' "$INI"
  rm -f "$log"
  e2e_start_tarvel
  e2e_wait_for LoadState 21
  # A second signal right behind the first comes during the shutdown, which
  # finishes all the same (the lower-numbered of two pending comes first:
  # either names the end).
  for s in $sigs; do kill -"$s" "$TARVEL_PID"; done
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || fail "SIG$sig: exit status $E2E_STATUS"
  # The display module's shutdown wrote its keys.
  grep -qi '^PathStep=5' "$INI" || fail "SIG$sig: settings not saved: $(cat "$INI")"
  grep -q "Tarvel ends: $line" "$log" || fail "SIG$sig: no line names the signal: $(cat "$log" 2>/dev/null)"
  [ "$(tail -1 "$log" | sed 's/.* > //')" = "Tarvel shutdown" ] || fail "SIG$sig: the shutdown did not run to its end"
  e2e_no_program_error
done

# SIGTERM while the plot queue drains: 24 peers send plot commands as fast
# as they are answered; once one was refused (the queue full) and a later one
# taken (the drain made room), the drain is running. The shutdown waits for
# it, runs once, and nothing it unloaded is made again. Each peer asks one
# thing at a time, so the queue fills only while the peers together send
# faster than the drain plots: on a loaded machine four were too few.
rm -f "$log"  # the first runs' lines are not this run's
e2e_start_tarvel
e2e_wait_for LoadState 21
python3 - "$XDG_RUNTIME_DIR/ostrin/Tarvel.DDEServer" "$E2E_ROOT/draining" <<'PY' &
import socket, struct, sys, threading
def talk(n):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(10)
    s.connect(sys.argv[1])
    buf, refused = b"", False
    for serial, text in enumerate(["DDEServer"] + ["003plotcallJA1XYZ", "003plotgridJO62"] * 1250, 1):
        f = text.encode()
        body = bytes([1 if serial == 1 else 2]) + struct.pack(">II", serial, len(f)) + f
        try:
            s.sendall(struct.pack(">I", len(body)) + body)
            while len(buf) < 4 or len(buf) < 4 + struct.unpack(">I", buf[:4])[0]:
                data = s.recv(65536)
                if not data: return
                buf += data
        except OSError:
            return  # the program ended
        kind, buf = buf[4], buf[4 + struct.unpack(">I", buf[:4])[0]:]
        if kind == 4: refused = True
        elif refused and serial > 1: open(sys.argv[2], "w").close()
threads = [threading.Thread(target=talk, args=(n,)) for n in range(24)]
for t in threads: t.start()
for t in threads: t.join()
PY
FLOOD_PID=$!
for _ in $(seq 300); do [ -e "$E2E_ROOT/draining" ] && break; sleep 0.05; done
[ -e "$E2E_ROOT/draining" ] || fail "the plot queue never filled and drained"
kill -TERM "$TARVEL_PID"
e2e_wait_exit
wait "$FLOOD_PID" || true
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS after a shutdown during the drain"
e2e_no_program_error
[ "$(grep -c "Tarvel shutdown" "$log")" = 1 ] || fail "the shutdown during the drain did not run once"
sed -n '/Tarvel shutdown/,$p' "$log" | sed 1d | grep -q . && fail "lines after the shutdown: $(sed -n '/Tarvel shutdown/,$p' "$log" | head -5)"

# A missing DXCC database ends the start with a non-zero status.
rm "$TARVEL_HOME/Databases/DXCC.mdb"
TARVEL_UNATTENDED=1 QT_QPA_PLATFORM=xcb "$TARVEL_OUTPUT_DIR/tarvel" >/dev/null 2>&1 && { echo "started without DXCC.mdb"; exit 1; }
[ ! -e "$TARVEL_HOME/Databases/DXCC.mdb" ] || { echo "DXCC.mdb was created"; exit 1; }
echo "sigterm e2e passed"
