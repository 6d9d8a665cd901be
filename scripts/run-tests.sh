#!/bin/sh
# Installs what is needed, builds ClockLog and runs every test. The network and stress
# tests start their own Firebird server on 127.0.0.1 (see tests/scripts/fbserver.sh).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --tests
"$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
ctest --output-on-failure --timeout 600 "$@"
