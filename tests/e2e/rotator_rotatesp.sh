#!/bin/bash
# A Yaesu rotator on port 1, played by a pseudo-terminal: the stored enabled
# rotator opens its port at start-up, and a peer's "rotatesp" after a lookup
# of JA1XYZ sends the Yaesu move with the short-path heading the window shows.
source "$(dirname "$0")/rotator_lib.bash"

rotator_start

[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
e2e_wait_for DXCC JA
heading=$("$DDE" request Tarvel TarvelMain ShortPath)
[[ "$heading" =~ ^[0-9]+$ ]] || fail "ShortPath is '$heading'"
[ "$("$DDE" execute Tarvel DDEServer 003rotatesp)" = ACK ] || fail "rotatesp refused"
want=$(printf 'S\rM%03d\r' "$heading")
wait_received "$(hex "$want")"
[ "$("$DDE" request Tarvel TarvelMain AntPath)" = 1 ] || fail "AntPath is '$("$DDE" request Tarvel TarvelMain AntPath)'"

[ "$("$DDE" execute Tarvel DDEServer 003shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
grep -q '^RotorEnable=1' "$XDG_CONFIG_HOME/Ostrin/Tarvel.ini" || fail "RotorEnable not kept"
e2e_no_program_error
echo "rotator e2e passed (heading $heading)"
