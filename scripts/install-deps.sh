#!/usr/bin/env bash
# Installs every Debian package Parlandor needs to build, test and run.
# Idempotent: does nothing when all are present.
set -euo pipefail

packages=(
  cmake g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev
  libxml2-dev
  libcpp-httplib-dev
  libspdlog-dev
  xvfb xauth
  fonts-liberation2 fonts-wine
)
if [[ "${PARLANDOR_WITH_APERTIUM:-1}" == 1 ]]; then
  packages+=(apertium apertium-eng-spa apertium-fr-es apertium-spa-ita apertium-es-pt cg3)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) != 0 ]]; then sudo="sudo"; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
