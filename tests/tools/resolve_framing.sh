#!/bin/bash
# tarvel-resolve writes one line of exactly three tab-separated fields for
# every line it reads, whatever control characters the line holds.
set -euo pipefail
: "${TARVEL_OUTPUT_DIR:?run through ctest}"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
printf 'DL1ABC\nK1\tAB\nG4\000XYZ\nF5\033[2JAB\nW1\rAW\n\n  \nJA1\x7f\x01\nVK2\\xAB\n' >"$root/in"
lines_in=$(wc -l <"$root/in")
"$TARVEL_OUTPUT_DIR/tarvel-resolve" <"$root/in" >"$root/out" 2>"$root/err"
# Nothing on stderr: a word there per call means a call went nowhere.
[ ! -s "$root/err" ] || { echo "FAIL: tarvel-resolve wrote to stderr:" >&2; head -5 "$root/err" >&2; exit 1; }
lines_out=$(wc -l <"$root/out")
[ "$lines_out" -eq "$lines_in" ] || { echo "FAIL: $lines_in lines in, $lines_out out" >&2; exit 1; }
if LC_ALL=C grep -nP '[\x00-\x08\x0a-\x1f\x7f]' "$root/out" >/dev/null; then
  echo "FAIL: control characters in the output" >&2
  cat -A "$root/out" >&2
  exit 1
fi
awk -F'\t' 'NF != 3 { print "FAIL: line " NR " has " NF " fields: " $0; bad = 1 } END { exit bad }' "$root/out" >&2
# The plain call still resolves, and the echoed calls say what they held.
grep -qP '^DL1ABC\t230\tDL$' "$root/out" || { echo "FAIL: DL1ABC did not resolve" >&2; cat -A "$root/out" >&2; exit 1; }
grep -qF 'K1\x09AB' "$root/out" || { echo "FAIL: the tab is not shown" >&2; exit 1; }
echo "resolve framing: ok"
