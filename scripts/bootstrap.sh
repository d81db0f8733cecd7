#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Entry point on a bare Debian 12 machine: makes sure `make` is there, then
# runs the given Makefile targets, which install the rest of what they need.
#   sh scripts/bootstrap.sh run     install, build, start Vantrel
#   sh scripts/bootstrap.sh test    install, build, run every test
set -eu
cd "$(dirname "$0")/.."
if ! command -v make >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends make
fi
exec make "$@"
