#!/usr/bin/env bash
# Installs every Debian package the program, its build and its tests need.
# Quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  qt6-base-dev qt6-translations-l10n libzint-dev libgl-dev fonts-wine libxlsxwriter-dev
  xvfb xauth imagemagick poppler-utils fonts-dejavu-core zbar-tools libx11-dev libxcb1-dev
  dpkg-dev lintian desktop-file-utils appstream file ccache clang-format clang-tidy
  openbox at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus-daemon python3-openpyxl
)

missing=()
for p in "${PACKAGES[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == *"install ok installed"* ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
echo "Instalando paquetes: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
