#!/bin/bash
# Installs every Debian package that the build, the tests and the program need.
# Idempotent: it installs only what is missing. Works as root or through sudo.
set -euo pipefail

packages=(
  # build and test
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth imagemagick tesseract-ocr curl python3 locales
  # the web interface's browser tests
  chromium chromium-driver python3-selenium
  # benchmarks: the HTTP server against nginx
  wrk nginx-light
  # libraries
  libpugixml-dev libcurl4-openssl-dev libasound2-dev libavutil-dev libavcodec-dev libavformat-dev libswscale-dev
  libwxgtk3.2-dev libarchive-dev libreplaygain-dev libxmlrpc-epi-dev libexpat1-dev libcdio-dev
  libfontconfig-dev libjpeg-dev libsdl1.2-dev libsdl-gfx1.2-dev libsdl-image1.2-dev libx11-dev
  # tools the program drives
  ffmpeg x264 lame mkvtoolnix mplayer mencoder xdg-utils vpx-tools mediainfo libtheora-bin
  flac vorbis-tools wavpack speex musepack-tools vcdimager twolame opus-tools
  flvmeta atomicparsley dvdauthor
  vlc-bin vlc-plugin-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so tests can prove numbers ignore the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
