#!/bin/sh
# Installs what ClockLog needs on Debian 12. With --tests, also the tools the tests use
# (a virtual display with a window manager and a keyboard driver for the walk through the
# windows, .xls readers, the Firebird server for the network tests).
set -eu

# qt6-svg-dev brings libqt6svg6, whose plugins draw the program's SVG icons; dpkg-dev and
# file are what `cpack -G DEB` uses to work out the package's library dependencies.
build_packages="cmake g++ make ninja-build pkg-config clang-format
  qt6-base-dev qt6-svg-dev qt6-translations-l10n
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils
  libgsf-1-dev fonts-ipafont-gothic xvfb xauth dpkg-dev file"
test_packages="imagemagick poppler-utils python3 python3-xlrd libreoffice-calc-nogui firebird3.0-server procps iproute2
  desktop-file-utils appstream openbox xdotool x11-utils"

packages=$build_packages
if [ "${1:-}" = "--tests" ]; then
    packages="$packages $test_packages"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends $missing
fi
