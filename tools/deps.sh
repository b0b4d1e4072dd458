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
  libgsl-dev
  fonts-liberation2 clang libclang-rt-14-dev
  llvm-14 # llvm-symbolizer: file and line in sanitizer reports
  xvfb xauth
  openbox libx11-dev # start-up benchmark: a window manager on Xvfb, and its X client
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
