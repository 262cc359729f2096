#!/bin/bash
# A damaged DXCC.mdb (empty, cut short, not a database, wrong tables) stops
# the start as a missing one does: a non-zero status and the reason logged;
# the file is left as it was.
source "$(dirname "$0")/lib.bash"
fail() { echo "$*" >&2; exit 1; }
e2e_start_display
db=$TARVEL_HOME/Databases/DXCC.mdb
good=$E2E_ROOT/good.mdb
mv "$db" "$good"
size=$(stat -c %s "$good")
for kind in empty cut text tables; do
  rm -f "$db"
  case $kind in
    empty) : >"$db" ;;
    cut) head -c $((size / 2)) "$good" >"$db" ;;
    text) printf '[QTH]\nLatDeg=51\n%.0s' $(seq 1000) >"$db" ;;
    tables) python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute("create table Master (DXCCPrefix text)"); c.commit()' "$db" ;;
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
