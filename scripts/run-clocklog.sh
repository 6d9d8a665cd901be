#!/bin/sh
# Installs what is needed, builds ClockLog and starts it on the embedded database. Without a
# desktop (no DISPLAY) it starts on a virtual display.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
program="${BUILD_DIR:-$top/build}/src/clocklog"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
echo "No desktop found: ClockLog runs on a virtual display (xvfb-run)."
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
