#!/usr/bin/env python3
"""Stands in for a rotator on a serial port: makes a pseudo-terminal, writes
the device path to PATHFILE and appends every byte received to CAPTURE as
hex, one read per line, until it is killed. SIGUSR1 suspends the output of
the program's side (as a controller's flow control would), SIGUSR2 resumes it;
each writes "stopped" or "started" to CAPTURE.flow once done."""
import os
import pty
import select
import signal
import sys
import termios
import tty

path_file, capture_file = sys.argv[1], sys.argv[2]
master, slave = pty.openpty()
tty.setraw(slave)
def flow(action, state):
    termios.tcflow(slave, action)
    with open(capture_file + ".flow.tmp", "w") as f:
        f.write(state + "\n")
    os.rename(capture_file + ".flow.tmp", capture_file + ".flow")
signal.signal(signal.SIGUSR1, lambda *_: flow(termios.TCOOFF, "stopped"))
signal.signal(signal.SIGUSR2, lambda *_: flow(termios.TCOON, "started"))
with open(path_file + ".tmp", "w") as f:
    f.write(os.ttyname(slave) + "\n")
os.rename(path_file + ".tmp", path_file)
with open(capture_file, "a") as out:
    while True:
        ready, _, _ = select.select([master], [], [], 1.0)
        if not ready:
            continue
        try:
            data = os.read(master, 1024)
        except OSError:
            continue  # no one holds the port open at the moment
        out.write(data.hex() + "\n")
        out.flush()
