#!/usr/bin/env bash
# Installs, with apt-get, what building and testing this project needs on Debian 12 and
# is not installed yet. Runs as root as it is (a fresh Debian has no sudo); as another user
# it uses sudo.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libhidapi-dev libcurl4-openssl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev fonts-liberation xvfb xauth
    python3 python3-pyftpdlib python3-openssl
    binutils srecord clang-14 libclang-rt-14-dev clang-format clang-tidy
    qemu-system-x86 busybox-static cpio
    tshark
    g++-mingw-w64-x86-64 wine64
    scdoc bash-completion file lintian desktop-file-utils appstream man-db imagemagick vsftpd
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The end-to-end tests' kernel (linux-image-amd64), unpacked into a cache, not installed.
fetch_kernel=$(cd "$(dirname "$0")" && pwd)/vm/fetch-kernel.sh
$sudo "$fetch_kernel" 2>/dev/null || { $sudo apt-get update -qq && $sudo "$fetch_kernel"; }
