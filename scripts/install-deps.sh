#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Installs the Debian packages needed to build, run and test Vantrel.
# Only missing packages are installed; the package lists are refreshed first.
#   scripts/install-deps.sh            build and run
#   scripts/install-deps.sh --test     also what the test suite needs
#   scripts/install-deps.sh --bench    also what the benchmark needs
#   scripts/install-deps.sh --package  also what the Debian package needs
set -eu

# Building and running: the compiler, CMake, DCMTK, libarchive, zlib, OpenSSL's
# libcrypto (SHA-256) and Qt 6
# (whose CMake files want OpenGL's headers). Nothing that only tests need.
packages="build-essential cmake libdcmtk-dev libarchive-dev zlib1g-dev libssl-dev qt6-base-dev libgl-dev"
for arg in "$@"; do
    case "$arg" in
        # Configuring the tests needs GoogleTest, python3, genisoimage (the
        # archive tests' disc images) and the packaging checkers
        # (desktop-file-utils, appstream, man-db); running them, DCMTK's
        # tools, pydicom's files, an X server with xdotool, ImageMagick and the
        # X utilities for the real-window tests, the Clang tools, FUSE's FAT, exFAT and NTFS
        # and locale sources; FUSE 3 and the ext4, XFS and btrfs tools for
        # the power-cut suite.
        --test)    packages="$packages libgtest-dev python3 python3-pydicom dcmtk genisoimage
                                desktop-file-utils appstream man-db file locales
                                xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
                                clang clang-format clang-tidy libclang-rt-14-dev
                                fusefat dosfstools exfat-fuse exfatprogs ntfs-3g fuse3 libfuse3-dev e2fsprogs xfsprogs btrfs-progs" ;;
        --bench)   packages="$packages dcm2niix hyperfine time python3-matplotlib python3-pydicom dicom3tools
                                genisoimage libarchive-tools" ;;
        --package) packages="$packages lintian appstream desktop-file-utils dpkg-dev file" ;;
        *) echo "install-deps.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
