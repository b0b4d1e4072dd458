#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quarvel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Quarvel needs, those that are missing only.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  qt6-serialport-dev libftdi1-dev libuemf-dev qt6-svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # USB and serial devices emulated below libusb, libftdi1 and Qt SerialPort in the tests
  umockdev libumockdev-dev gir1.2-umockdev-1.0
  libgsl-dev
  fonts-liberation2 clang libclang-rt-14-dev
  llvm-14 # llvm-symbolizer: file and line in sanitizer reports
  xvfb xauth
  libx11-dev # the start-up benchmark watches for the mapped window
  # the window tests through a real accessibility client (AT-SPI on its own bus)
  python3 python3-pyatspi python3-gi at-spi2-core dbus dbus-x11
  # screenshots of the window under a window manager
  openbox xdotool imagemagick
  # independent readers of the exported pictures in the tests; libwmf needs the URW fonts
  emf2svg libwmf-bin fonts-urw-base35 librsvg2-bin poppler-utils
  # checks of the desktop files and the Debian package (tools/package)
  desktop-file-utils appstream lintian libxml2-utils shared-mime-info man-db dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
