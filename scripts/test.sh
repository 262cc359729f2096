#!/usr/bin/env bash
# Installs what is needed, builds Tarvel twice (plain and with ASan+UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen TARVEL_UNATTENDED=1
cmake --preset default
cmake --build --preset default
ctest --preset default
# The unit suites once more under a locale with a decimal comma.
LC_ALL=de_DE.UTF-8 ctest --preset default -LE e2e
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
