#!/usr/bin/env bash
# Installs the Debian packages Zelvo needs to build, run and test, when any is missing.
# Usage: scripts/deps.sh run|test
set -euo pipefail

packages=(g++ cmake make qt6-base-dev qt6-translations-l10n libgl-dev fonts-ipafont-gothic)
# The font configuration, read ahead at start.
packages+=(libfontconfig-dev)
# The comparison window's line diff (a header-only library).
packages+=(libdtl-dev)
# cpack's Debian package takes its library dependencies from dpkg-shlibdeps, which needs file.
packages+=(dpkg-dev file)
if [ "${1:-run}" = test ]; then
    # The accessibility test switches the platform's accessibility on (Qt's private headers);
    # the text-fit test measures the windows in DejaVu Sans as well as the Japanese gothic.
    packages+=(libgtest-dev libgmock-dev qt6-base-private-dev fonts-dejavu-core)
    # The validators the package tests run.
    packages+=(desktop-file-utils appstream lintian)
    # The copy's replace is tested on a file system without the exchange of two names: an ext4
    # image through its FUSE driver.
    packages+=(fuse2fs)
    # The notes' test of a FAT disk makes its image (and skips where no loop mount is allowed).
    packages+=(dosfstools)
    # The icon tests make an icon theme's cache as desktops have one.
    packages+=(gtk-update-icon-cache)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
