#!/bin/bash
# A program killed while it rewrote DXCC.mdb leaves the file half written
# and its journal beside it. tarvel-resolve undoes the cut-short write and
# resolves from the file as it was; where it may not write the folder, it
# says what to do instead of a bare database error.
set -euo pipefail
: "${TARVEL_OUTPUT_DIR:?run through ctest}"
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
mkdir -p "$root/home/Databases"
db=$root/home/Databases/DXCC.mdb
cp "$TARVEL_OUTPUT_DIR/Databases/DXCC.mdb" "$db"
before=$(sqlite3 "$db" 'select count(*) from Prefix')

# The kill: rows deleted and, past a small page cache, written into the file
# itself; then the process ends without a commit or a rollback.
cut_short() {
  python3 - "$db" <<'PY'
import os, sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("pragma cache_size = 8")
c.execute("begin immediate")
c.execute("delete from Prefix")
c.execute("delete from DXCC")
os._exit(0)
PY
  [ -s "$db-journal" ] || { echo "FAIL: no journal was left" >&2; exit 1; }
}

cut_short
out=$(echo DL1ABC | TARVEL_HOME=$root/home "$TARVEL_OUTPUT_DIR/tarvel-resolve" 2>"$root/err") || {
  echo "FAIL: tarvel-resolve failed after a cut-short write:" >&2; cat "$root/err" >&2; exit 1; }
[ "$out" = "$(printf 'DL1ABC\t230\tDL')" ] || { echo "FAIL: DL1ABC gave: $out" >&2; exit 1; }
[ ! -e "$db-journal" ] || { echo "FAIL: the journal is still there" >&2; exit 1; }
[ "$(sqlite3 "$db" 'select count(*) from Prefix')" = "$before" ] || { echo "FAIL: the Prefix rows were not restored" >&2; exit 1; }
[ "$(sqlite3 "$db" 'pragma quick_check')" = ok ] || { echo "FAIL: the file is damaged" >&2; exit 1; }

# A folder this user may not write (the permission means nothing to root).
if [ "$(id -u)" -ne 0 ]; then
  cut_short
  chmod a-w "$root/home/Databases" "$db"
  rc=0
  echo DL1ABC | TARVEL_HOME=$root/home "$TARVEL_OUTPUT_DIR/tarvel-resolve" >/dev/null 2>"$root/err" || rc=$?
  [ "$rc" -ne 0 ] || { echo "FAIL: a file that cannot be repaired was read" >&2; exit 1; }
  grep -q "start Tarvel once" "$root/err" || { echo "FAIL: the error does not say what to do:" >&2; cat "$root/err" >&2; exit 1; }
fi
echo "resolve after a cut-short write: ok"
