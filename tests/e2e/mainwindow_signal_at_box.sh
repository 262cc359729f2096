#!/bin/bash
# An ending signal while a modal box of the start is up (no IOTA database,
# no TARVEL_UNATTENDED: the box says so) closes the box unanswered and ends
# the program as a close does: at once, status 0, the shutdown run to its
# end, nothing logged after it. (The answer such a box gives, Cancel or No,
# is QthTest.SaveQuestionCutShortByAnEndSavesNothing.)
source "$(dirname "$0")/lib.bash"
unset TARVEL_UNATTENDED
log=$TARVEL_HOME/ErrorLog.txt
INI=$XDG_CONFIG_HOME/Ostrin/Tarvel.ini

e2e_start_display
for sig in TERM HUP PWR; do
  rm -f "$log"
  QT_QPA_PLATFORM=xcb "$TARVEL_OUTPUT_DIR/tarvel" >"$E2E_ROOT/stdout.txt" 2>&1 &
  TARVEL_PID=$!
  find_window '^Tarvel$' >/dev/null || fail "SIG$sig: no box about the missing IOTA database"
  kill -"$sig" "$TARVEL_PID"
  e2e_wait_exit
  [ "$E2E_STATUS" = 0 ] || fail "SIG$sig at the start's box: exit status $E2E_STATUS"
  grep -q "Tarvel ends: SIG$sig" "$log" || fail "SIG$sig: no line names the signal: $(cat "$log")"
  [ "$(tail -1 "$log" | sed 's/.* > //')" = "Tarvel shutdown" ] || fail "SIG$sig: the shutdown did not run to its end: $(tail -3 "$log")"
  e2e_no_program_error
done
echo "signal at a modal box e2e passed"
