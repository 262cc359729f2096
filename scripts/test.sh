#!/usr/bin/env bash
# Installs what is needed, builds Tarvel twice (plain and with ASan+UBSan) and
# runs every test: the plain suite, the whole of it once more under a locale
# with a decimal comma and its own month names, and the ASan+UBSan suite. A step that fails does not
# keep the later ones from running; the end says which steps ran and passed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
export QT_QPA_PLATFORM=offscreen TARVEL_UNATTENDED=1

summary=()
failed=0
# step NAME COMMAND...: runs the command and notes how it went.
step() {
  local name=$1
  shift
  echo "==== $name"
  if "$@"; then
    summary+=("passed   $name")
    return 0
  fi
  summary+=("FAILED   $name")
  failed=1
  return 1
}
not_run() {
  summary+=("not run  $1 ($2)")
  failed=1
}
build() { cmake --preset "$1" && cmake --build --preset "$1"; }

if step "plain build" build default; then
  step "plain suite" ctest --preset default
  step "German-locale pass (LC_ALL=de_DE.UTF-8)" env LC_ALL=de_DE.UTF-8 ctest --preset default
else
  not_run "plain suite" "no plain build"
  not_run "German-locale pass" "no plain build"
fi
if step "ASan+UBSan build" build asan; then
  step "ASan+UBSan suite" ctest --preset asan
else
  not_run "ASan+UBSan suite" "no ASan+UBSan build"
fi

echo
echo "==== steps"
printf '  %s\n' "${summary[@]}"
exit "$failed"
