#!/bin/bash
# A damaged DXCC.mdb (empty, cut short, not a database, wrong tables, three
# pages of the Prefix table overwritten) stops
# the start as a missing one does: a non-zero status and the reason logged;
# the file is left as it was.
source "$(dirname "$0")/lib.bash"
e2e_start_display
db=$TARVEL_HOME/Databases/DXCC.mdb
good=$E2E_ROOT/good.mdb
mv "$db" "$good"
size=$(stat -c %s "$good")
for kind in empty cut text tables pages; do
  rm -f "$db"
  case $kind in
    empty) : >"$db" ;;
    cut) head -c $((size / 2)) "$good" >"$db" ;;
    text) printf '[QTH]\nLatDeg=51\n%.0s' $(seq 1000) >"$db" ;;
    tables) python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute("create table Master (DXCCPrefix text)"); c.commit()' "$db" ;;
    pages) cp "$good" "$db"
      python3 - "$db" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
size = c.execute("pragma page_size").fetchone()[0]
pages = [r[0] for r in c.execute("select pageno from dbstat where name = 'Prefix' and pagetype = 'leaf' limit 3 offset 50")]
c.close()
with open(sys.argv[1], "r+b") as f:
    for p in pages:
        f.seek((p - 1) * size)
        f.write(b"\x5a" * size)
PY
      ;;
  esac
  before=$(sha1sum <"$db")
  rm -f "$TARVEL_HOME/ErrorLog.txt"
  status=0
  TARVEL_UNATTENDED=1 QT_QPA_PLATFORM=xcb timeout 60 "$TARVEL_OUTPUT_DIR/tarvel" >/dev/null 2>&1 || status=$?
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$kind: exit status $status"
  grep -q "DXCC.mdb is damaged" "$TARVEL_HOME/ErrorLog.txt" || fail "$kind: reason not logged"
  [ "$(sha1sum <"$db")" = "$before" ] || fail "$kind: the file was changed"
done
echo "damaged database e2e passed"
