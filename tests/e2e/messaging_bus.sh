#!/bin/bash
# Peers drive the running program over the bus with ostrin-dde: a lookup
# fills the reply items, an advise link follows DXCCID, the window topic is
# read-only, and "shutdown" ends the program, which tells the launcher.
source "$(dirname "$0")/lib.bash"
LAUNCHER_PID="" ADVISE_PID=""
trap 'e2e_stop "$ADVISE_PID" "$LAUNCHER_PID"; e2e_cleanup' EXIT

# Waits up to 5 s for a line in a file.
wait_line() {
  e2e_until grep -qx -- "$2" "$1" 2>/dev/null && return 0
  echo "no line '$2' in $1:" >&2; cat "$1" >&2 2>/dev/null; return 1
}
request() { "$DDE" request Tarvel "$1" "$2"; }

# A fake launcher that logs every frame it receives.
"$DDE" serve OstrinLauncher DDEClient >"$E2E_ROOT/launcher.txt" 2>&1 &
LAUNCHER_PID=$!
wait_line "$E2E_ROOT/launcher.txt" "SERVING OstrinLauncher DDEClient"

e2e_start_display
e2e_start_tarvel
e2e_wait_for LoadState 21
"$DDE" execute Tarvel DDEServer 003test >/dev/null ||
  fail "Tarvel does not serve its DDEServer topic (Messaging::InstallHooks() before Form_Load in main.cpp?)"
wait_line "$E2E_ROOT/launcher.txt" "EXECUTE 003start"

# An advise link on DXCCID sees the value the lookup brings.
"$DDE" advise Tarvel DDEServer DXCCID 1 >"$E2E_ROOT/advise.txt" 2>&1 &
ADVISE_PID=$!
wait_line "$E2E_ROOT/advise.txt" "ACK"

[ "$("$DDE" execute Tarvel DDEServer 003lookupJA1XYZ)" = ACK ] || fail "lookup refused"
[ "$(request DDEServer DXCCPrefix)" = JA ] || fail "DXCCPrefix is '$(request DDEServer DXCCPrefix)'"
[ "$(request DDEServer DXCCID)" = 339 ] || fail "DXCCID is '$(request DDEServer DXCCID)'"
[ "$(request DDEServer CQ)" = 25 ] || fail "CQ is '$(request DDEServer CQ)'"
e2e_wait_for Continent "$(request DDEServer Cont)"
[ -n "$(request DDEServer Cont)" ] || fail "Cont is empty"
e2e_wait_for ITU "$(request DDEServer ITU)"
[ -n "$(request DDEServer ITU)" ] || fail "ITU is empty"
e2e_wait_for DXCC JA
wait_line "$E2E_ROOT/advise.txt" "339"
wait "$ADVISE_PID" || fail "advise link ended badly"
ADVISE_PID=""

# A command that matches no word is refused; the window topic reads but
# takes no poke.
if "$DDE" execute Tarvel DDEServer 003hello 2>/dev/null; then fail "003hello accepted"; fi
[ "$(request TarvelMain Prefix)" = JA1XYZ ] || fail "TarvelMain.Prefix is '$(request TarvelMain Prefix)'"
status=0
"$DDE" poke Tarvel TarvelMain Prefix W1AW 2>"$E2E_ROOT/poke.txt" || status=$?
[ "$status" = 1 ] || fail "poke on TarvelMain gave status $status"
[ "$(request TarvelMain Prefix)" = JA1XYZ ] || fail "the poke changed the callsign box"

# "shutdown": the program ends (about a second later) and tells the launcher.
started=$(date +%s%N)
[ "$("$DDE" execute Tarvel DDEServer 003shutdown)" = ACK ] || fail "shutdown refused"
e2e_wait_exit
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$E2E_STATUS" = 0 ] || fail "exit status $E2E_STATUS"
wait_line "$E2E_ROOT/launcher.txt" "EXECUTE 003stop"
e2e_no_program_error
echo "messaging e2e passed (shutdown in ${elapsed_ms} ms)"
