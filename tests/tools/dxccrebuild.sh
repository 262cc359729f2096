#!/bin/bash
# tarvel-dxccrebuild checks its arguments before it writes anything, removes
# only what it made, and replaces its output in one rename.
set -euo pipefail
: "${TARVEL_TOOLS_DIR:?run through ctest}" "${DXCC_SEED:?run through ctest}"
tool=$TARVEL_TOOLS_DIR/tarvel-dxccrebuild
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
check() { if ! eval "$2"; then echo "FAIL: $1" >&2; failures=$((failures + 1)); fi; }

# A folder of the operator's given as the stage, with a mistyped seed.
mkdir -p "$root/home/Documents"
echo precious >"$root/home/Documents/notes.txt"
echo old >"$root/out.mdb"
for seed in "$root/no-such-seed.mdb" "$root/home" "$root/home/Documents/notes.txt"; do
  rc=0
  "$tool" "$seed" "$root/home" "$root/out.mdb" v1 >/dev/null 2>"$root/err" || rc=$?
  check "bad seed $seed fails" '[ "$rc" -ne 0 ]'
  check "bad seed $seed keeps the folder" '[ "$(cat "$root/home/Documents/notes.txt")" = precious ]'
  check "bad seed $seed keeps the output" '[ "$(cat "$root/out.mdb")" = old ]'
done
# Other bad arguments: a stage that is a file, an output in no folder, no version.
for args in "$root/out.mdb|$root/out.mdb|v1" "$root/home|$root/none/out.mdb|v1" "$root/home|$root/out.mdb| "; do
  IFS='|' read -r stage out version <<<"$args"
  rc=0
  "$tool" "$DXCC_SEED" "$stage" "$out" "$version" >/dev/null 2>&1 || rc=$?
  check "bad arguments $args fail" '[ "$rc" -ne 0 ]'
done
check "nothing written by bad arguments" '[ "$(ls -A "$root/home")" = Documents ] && [ "$(cat "$root/out.mdb")" = old ]'

# A good run in an existing folder leaves what was there and nothing of its own.
"$tool" "$DXCC_SEED" "$root/home" "$root/out.mdb" v1 >"$root/log" 2>&1 || { cat "$root/log"; exit 1; }
check "good run keeps the folder" '[ "$(cat "$root/home/Documents/notes.txt")" = precious ] && [ "$(ls -A "$root/home")" = Documents ]'
check "good run writes a database" '[ "$(head -c 15 "$root/out.mdb")" = "SQLite format 3" ]'
# A stage the tool makes itself is gone again afterwards.
"$tool" "$DXCC_SEED" "$root/fresh-stage" "$root/out2.mdb" v1 >/dev/null 2>&1
check "own stage removed" '[ ! -e "$root/fresh-stage" ]'

# Killed where the output is replaced: the old output is still whole.
cp "$root/out.mdb" "$root/before.mdb"
rc=0
TARVEL_REBUILD_DIE_BEFORE_RENAME=1 "$tool" "$DXCC_SEED" "$root/home" "$root/out.mdb" v2 >/dev/null 2>&1 || rc=$?
check "the injected death happened" '[ "$rc" -eq 9 ]'
check "output intact after a kill" 'cmp -s "$root/out.mdb" "$root/before.mdb"'
"$tool" "$DXCC_SEED" "$root/home" "$root/out.mdb" v2 >/dev/null 2>&1
check "next run replaces it and leaves no partial file" '! cmp -s "$root/out.mdb" "$root/before.mdb" && [ ! -e "$root/out.mdb.partial" ]'

[ "$failures" -eq 0 ] || exit 1
echo "dxccrebuild: all checks passed"
