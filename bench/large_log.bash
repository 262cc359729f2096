# Sourced by the bench scripts. large_log FIXTURE LOG DXCC ROWS writes the
# award log LOG: the entities of the DXCC database, then rows up to ROWS
# that no entity has.
large_log() {
  local fixture=$1 log=$2 dxcc=$3 rows=$4 extra
  "$fixture" "$log" "$dxcc" >/dev/null
  extra=$(( rows - $(sqlite3 "$log" "SELECT count(*) FROM Progress") ))
  [ "$extra" -gt 0 ] || return 0
  sqlite3 "$log" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 1000 + $extra - 1)
INSERT INTO Progress SELECT printf('%d', i), 'ZZ' || i, -1, 'W', '', '', '', '', '', '', '', '', '', '', '', '', '', '',
  'W                                           ', '' FROM n;
SQL
}
