#!/usr/bin/env bash
# Installs, with apt-get, what building and testing this project needs on Debian 12 and
# is not installed yet. Run as root (or with sudo available).
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libhidapi-dev libcurl4-openssl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-liberation xvfb xauth
    python3 python3-pyftpdlib python3-openssl
    binutils clang-14 libclang-rt-14-dev clang-format clang-tidy
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
