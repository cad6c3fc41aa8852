#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ lld pkg-config ccache python3
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libxkbcommon-dev libshp-dev
  libjpeg62-turbo-dev # the JPEG writer
  libxcb1-dev # the tests' own X client: closing windows of the programs they start
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils fonts-dejavu-core fonts-liberation poppler-utils
  qt6-translations-l10n
  chromium # headless browser of the web server tests
  nginx-light wrk # the web server bench: a plain file server to compare with, and its load generator
  # media player and browser elements: Qt Multimedia with GStreamer's common formats, Qt WebEngine
  qt6-multimedia-dev qt6-webengine-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  python3-pymodbus python3-serial-asyncio socat # Modbus peers of the network driver tests, pty pairs
  libcurl4-openssl-dev libasound2-dev python3-aiosmtpd openssl # mail (libcurl, its test server), sound (ALSA)
  libsnmp-dev snmpd # SNMP client of the network drivers; the agent its tests start
  libsecret-1-dev dbus gnome-keyring # desktop keyring for kept passwords; a session bus and keyring for its tests
  libhidapi-dev # USB-HID devices (meters on HID cables) through hidraw
  libusb-1.0-0-dev # boards driven by vendor control transfers (EZ-USB)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
