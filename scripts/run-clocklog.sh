#!/bin/sh
# Installs what is needed, builds ClockLog and starts it on the embedded database. Without a
# desktop (no DISPLAY) it starts on a virtual display.
#
# Run it as yourself: packages that are missing are installed through sudo. Run through sudo,
# only the packages are installed as root; the build and ClockLog run as the user who called
# sudo, so that the databases and settings land in that user's home folder.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/session.sh"
"$top/scripts/install-deps.sh"
become_desktop_user "$0" "$@"

build=${BUILD_DIR:-$top/build}
check_build_folder "$build"
"$top/scripts/build.sh"
program="$build/src/clocklog"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$program" "$@"
    exit
fi
echo "No desktop found: ClockLog runs on a virtual display (xvfb-run)."
xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
