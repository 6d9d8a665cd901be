#!/bin/sh
# Installs what ClockLog needs on Debian 12. With --tests, also the tools the tests use
# (a virtual display with a window manager and a keyboard driver for the walk through the
# windows, .xls readers, the Firebird server for the network tests) and the Japanese locale the
# tests run in.
#
# Only what is missing is installed, as root: directly when root runs this, else through sudo
# (or su). No group membership is needed: ClockLog gives the embedded engine, gbak and isql
# lock and temporary folders of the user's own instead of the firebird group's /tmp/firebird.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/session.sh"

# qt6-svg-dev brings libqt6svg6, whose plugins draw the program's SVG icons; dpkg-dev and
# file are what `cpack -G DEB` uses to work out the package's library dependencies.
# IC card readers: pcsc-lite's daemon and library, readers through libccid (Sony RC-S300,
# ACS ACR122U); the tests add vsmartcard's virtual reader.
build_packages="cmake g++ make ninja-build pkg-config clang-format
  qt6-base-dev qt6-svg-dev qt6-translations-l10n
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils
  libgsf-1-dev fonts-ipafont-gothic xvfb xauth dpkg-dev file
  libpcsclite-dev pcscd libccid"
# groff-base checks the manual pages.
test_packages="locales tzdata imagemagick poppler-utils python3 python3-xlrd libreoffice-calc-nogui firebird3.0-server procps iproute2
  desktop-file-utils appstream groff-base openbox xdotool x11-utils vsmartcard-vpcd util-linux"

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
    echo "Installing the Debian packages ClockLog needs:$missing"
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive sh -c \
        "apt-get update && apt-get install -y --no-install-recommends $missing"
fi

# The tests run in the users' environment, a Japanese locale: a fresh Debian (a container, a
# server installed in English) has the locale data but none of it generated.
if [ "${1:-}" = "--tests" ] && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
    echo "Generating the locale ja_JP.UTF-8 that the tests run in."
    as_root sh -c "if grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
            sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        elif ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen; then
            echo 'ja_JP.UTF-8 UTF-8' >>/etc/locale.gen
        fi && locale-gen"
fi
