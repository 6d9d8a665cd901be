#!/bin/sh
# Installs what is needed, builds ClockLog and runs every test. The network and stress
# tests start their own Firebird server on 127.0.0.1 (see tests/scripts/fbserver.sh).
#
# Run it as yourself (missing packages are installed through sudo) or as root (CI). Run
# through sudo, only the packages are installed as root; the build and the tests run as the
# user who called sudo, so that the build folder stays theirs.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/session.sh"
"$top/scripts/install-deps.sh" --tests
become_desktop_user "$0" "$@"

build=${BUILD_DIR:-$top/build}
check_build_folder "$build"
"$top/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 600 "$@"
