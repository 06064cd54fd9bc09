#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need
# (with sudo when not run as root).  Does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3 clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libimgui-dev libfreetype-dev libfontconfig-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # gst-launch-1.0, which makes the movie test's files.
  gstreamer1.0-tools
  libasound2-dev libpng-dev libpixman-1-dev nlohmann-json3-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  libgl1-mesa-dri xvfb xauth xdotool x11-utils imagemagick
  # The X core fonts that SDL's message boxes draw with.
  xfonts-base
  # A window manager for the desktop tests that need one (the maximise box).
  openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
