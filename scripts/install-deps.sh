#!/usr/bin/env bash
# Installs every Debian package that building, testing and running ZORIM needs;
# with --fuzz, what the fuzz targets need instead (clang and its fuzzer runtime).
# Does nothing when all of them are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libqt6svg6
  libical-dev libecal2.0-dev libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  libx11-dev libxtst-dev libxcb1-dev libxcb-shape0-dev libxcb-xfixes0-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # run: icons, sounds, camera and microphone through GStreamer
  adwaita-icon-theme sound-theme-freedesktop
  # run and tests: the desktop's settings that the control center follows
  gsettings-desktop-schemas libglib2.0-bin
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa gstreamer1.0-pulseaudio
  # run and tests: the session's calendar service (its registry and calendar factory)
  evolution-data-server
  # tests and screenshots: a private session bus, a virtual display and its tools,
  # a window manager and another application for the keyboard scene
  dbus xvfb xcompmgr xdotool xclip imagemagick openbox x11-apps x11-utils
  # the spoken sentence the speech recogniser is tested on, and a private
  # sound server whose microphone hears it
  espeak-ng pulseaudio pulseaudio-utils
)
if [ "${1:-}" = "--fuzz" ]; then
  packages=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install packages" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
