#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Installs the Debian packages needed to build, run and test Vantrel.
# Only missing packages are installed; the package lists are refreshed first.
#   scripts/install-deps.sh            build and run
#   scripts/install-deps.sh --test     also what the test suite needs
#   scripts/install-deps.sh --bench    also what the benchmark needs
#   scripts/install-deps.sh --package  also what the Debian package needs
set -eu

packages="build-essential cmake pkg-config libdcmtk-dev dcmtk qt6-base-dev
          libgl-dev xvfb xauth"
for arg in "$@"; do
    case "$arg" in
        --test)    packages="$packages libgtest-dev python3-pydicom xdotool imagemagick
                                clang clang-format clang-tidy libclang-rt-14-dev python3 file fonts-dejavu-core
                                fusefat dosfstools fuse3 libfuse3-dev e2fsprogs xfsprogs btrfs-progs
                                desktop-file-utils appstream man-db locales" ;;
        --bench)   packages="$packages dcm2niix hyperfine time python3-matplotlib python3-pydicom dicom3tools" ;;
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
