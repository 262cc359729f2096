#!/usr/bin/env python3
"""A peer of the bus that sends one lookup every PERIOD ms and times each
answer, until the file STOP exists. Prints the answers' count, the slowest,
the 99th percentile and how many took over 100 ms and over the client's 500
and 5000 ms waits, with the times (since the start) of the slow ones.
Usage: loop_probe.py SOCKET STOPFILE [PERIOD_MS] [COMMAND]
With STOPFILE "-" it sends the COMMAND lines of its input once each, as
fast as they are answered, and prints nothing."""
import os, socket, struct, sys, time

path, stop = sys.argv[1], sys.argv[2]
period = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.05
command = sys.argv[4] if len(sys.argv) > 4 else "003lookupDL1ABC"

s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(path)
buf = b""

def send(kind, serial, text):
    f = text.encode()
    body = bytes([kind]) + struct.pack(">II", serial, len(f)) + f
    s.sendall(struct.pack(">I", len(body)) + body)

def answer():
    global buf
    while len(buf) < 4 or len(buf) < 4 + struct.unpack(">I", buf[:4])[0]:
        data = s.recv(65536)
        if not data: raise EOFError
        buf += data
    n = struct.unpack(">I", buf[:4])[0]
    kind, buf = buf[4], buf[4 + n:]
    return kind

send(1, 1, "DDEServer"); answer()
if stop == "-":
    for serial, line in enumerate(sys.stdin, 2):
        send(2, serial, line.strip()); answer()
    sys.exit(0)
open(stop + ".ready", "w").close()
t0 = time.monotonic()
times, slow = [], []
serial = 1
while not os.path.exists(stop):
    serial += 1
    sent = time.monotonic()
    send(2, serial, command)
    try:
        answer()
    except (EOFError, OSError):
        break
    ms = (time.monotonic() - sent) * 1000
    times.append(ms)
    if ms > 100: slow.append("%.1fs:%dms" % (sent - t0, ms))
    time.sleep(max(0, period - (time.monotonic() - sent)))
times.sort()
if not times: print("no answers"); sys.exit(0)
p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
print("answers %d  max %d ms  p99 %d ms  >100ms %d  >500ms %d  >5000ms %d  slow: %s" % (
    len(times), times[-1], p99, sum(t > 100 for t in times), sum(t > 500 for t in times),
    sum(t > 5000 for t in times), " ".join(slow[:20])))
