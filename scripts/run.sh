#!/usr/bin/env bash
# Installs what is needed, builds Tarvel and starts it on its bundled data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
exec build/Tarvel/tarvel "$@"
