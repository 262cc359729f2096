#!/usr/bin/python3
"""Times callsign resolution: tarvel-resolve against pyhamtools, on the same
calls and the same country data (data/cty.csv, turned into the plist form
pyhamtools reads from a local file). Skips pyhamtools when it is missing or
cannot load the data offline (Debian: python3-pyhamtools, for /usr/bin/python3).

tarvel-resolve's figure is a whole run on the calls repeated 200 times (read,
resolve, entity number, write) less a run on empty input (start-up: program,
database and tables); pyhamtools' is its get_adif_id on each call in this
process, its data already loaded. Each side's best of RUNS runs is kept.

usage: bench/resolve_compare.py [BUILD_DIR]   (default: build)
"""
import json
import os
import plistlib
import random
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
RESOLVE = os.path.join(BUILD, "Tarvel", "tarvel-resolve")
CTY = os.path.join(ROOT, "data", "cty.csv")

PREFIXES = ["DL", "W", "K", "N", "JA", "VK", "ZS", "PY", "G", "F", "I", "EA", "UA", "VE", "OH", "SM", "LA",
            "OK", "SP", "HA", "YO", "LZ", "9A", "S5", "ON", "PA", "OZ", "KH6", "VP8", "ZL", "LU", "CE", "XE",
            "HK", "YB", "HS", "BV", "BY", "HL", "VU", "4X", "SV", "TA"]
PLACES = ["F", "DL", "EA8", "VP9", "KH6", "VE3", "OH0", "FR", "ZF", "HI"]


def realistic_calls(n):
    rng = random.Random(42)
    calls = []
    for _ in range(n):
        call = rng.choice(PREFIXES)
        if not call[-1].isdigit():
            call += str(rng.randrange(10))
        call += "".join(chr(65 + rng.randrange(26)) for _ in range(1 + rng.randrange(3)))
        kind = rng.randrange(20)
        if kind < 3:
            call += "/P"
        elif kind < 5:
            call += "/MM"
        elif kind < 7:
            call = rng.choice(PLACES) + "/" + call
        elif kind < 8:
            call += "/" + rng.choice(PLACES)
        calls.append(call)
    return calls


RUNS = 5  # each side is timed this many times and its best run kept: the machine may be busy


def time_tarvel(calls):
    env = dict(os.environ, TARVEL_HOME=os.path.join(BUILD, "Tarvel"))
    repeat = 200  # enough lines that start-up is a small part of the run
    data = "\n".join(calls * repeat) + "\n"
    startup = total = float("inf")
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run([RESOLVE], input="", text=True, capture_output=True, env=env, check=True)
        startup = min(startup, time.perf_counter() - start)
        start = time.perf_counter()
        out = subprocess.run([RESOLVE], input=data, text=True, capture_output=True, env=env, check=True).stdout
        total = min(total, time.perf_counter() - start)
    resolved = sum(1 for line in out.splitlines() if line.split("\t")[1] != "0")
    return max(total - startup, 1e-9) / (len(calls) * repeat), resolved // repeat


def cty_plist(path):
    entries = {}
    token = re.compile(r"^(=?)([A-Z0-9/]+)((?:\(\d+\)|\[\d+\]|<[-\d.]+/[-\d.]+>|\{[A-Z]{2}\}|~[-\d.]+~)*)$")
    with open(CTY) as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) != 10 or fields[0].startswith("*"):
                continue
            name, cont, cq, itu, lat, lon, tz = fields[1], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]
            for t in fields[9].rstrip(";").split():
                m = token.match(t)
                if not m:
                    continue
                cqz = re.search(r"\((\d+)\)", m.group(3))
                ituz = re.search(r"\[(\d+)\]", m.group(3))
                entries.setdefault(m.group(2), {
                    "Country": name, "Prefix": fields[0], "ADIF": int(fields[2]),
                    "CQZone": int(cqz.group(1)) if cqz else int(cq),
                    "ITUZone": int(ituz.group(1)) if ituz else int(itu),
                    "Continent": cont, "Latitude": float(lat), "Longitude": float(lon),
                    "GMTOffset": float(tz), "ExactCallsign": m.group(1) == "="})
    with open(path, "wb") as f:
        plistlib.dump(entries, f)
    # pyhamtools looks for its name-to-entity-number mapping in the working
    # folder first; give it the file's own numbers.
    names = {e["Country"]: e["ADIF"] for e in entries.values()}
    with open(os.path.join(os.path.dirname(path), "countryfilemapping.json"), "w") as f:
        json.dump(names, f)


def time_pyhamtools(calls):
    try:
        from pyhamtools import Callinfo, LookupLib
    except ImportError as e:
        return None, "pyhamtools not installed (%s)" % e
    with tempfile.TemporaryDirectory() as d:
        plist = os.path.join(d, "cty.plist")
        cty_plist(plist)
        here = os.getcwd()
        os.chdir(d)
        try:
            info = Callinfo(LookupLib(lookuptype="countryfile", filename=plist))
        except Exception as e:  # noqa: BLE001 - any failure to load means skip
            return None, "pyhamtools cannot load the data offline (%s)" % e
        finally:
            os.chdir(here)
        best = float("inf")
        for _ in range(RUNS):
            resolved = 0
            start = time.perf_counter()
            for c in calls:
                try:
                    info.get_adif_id(c)
                    resolved += 1
                except Exception:  # noqa: BLE001 - a call it cannot place
                    pass
            best = min(best, time.perf_counter() - start)
        return best / len(calls), resolved


def main():
    if not os.path.exists(RESOLVE):
        sys.exit("no %s; build first" % RESOLVE)
    calls = realistic_calls(5000)
    t, n = time_tarvel(calls)
    print("tarvel-resolve: %.2f us/call (%d of %d resolved)" % (t * 1e6, n, len(calls)))
    p, info = time_pyhamtools(calls)
    if p is None:
        print("pyhamtools: skipped: " + info)
    else:
        print("pyhamtools:     %.2f us/call (%d of %d resolved); ratio %.1f" % (p * 1e6, info, len(calls), p / t))


if __name__ == "__main__":
    main()
