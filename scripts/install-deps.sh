#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarvel needs.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libgeographiclib-dev libnova-dev libgif-dev
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
  # the dates under ja_JP ("18-12月-2026"): DejaVu has no glyph for 月
  fonts-ipafont-gothic
  python3 python3-pyhamtools locales
  tzdata iso-codes libtimezonemap-data
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The suite runs once more under a German locale (a decimal comma); the
# window walk also runs under Japanese (month names with digits) and
# Egyptian Arabic (its own digits and month names, right to left).
generate=0
for loc in de_DE ja_JP ar_EG; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    $SUDO sed -i "s/^# *\(${loc}\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${loc}\.UTF-8 UTF-8" /etc/locale.gen || echo "${loc}.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    generate=1
  fi
done
if [ "$generate" = 1 ]; then $SUDO locale-gen; fi
