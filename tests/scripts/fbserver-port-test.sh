#!/bin/sh
# A halted test server keeps its port: a server started meanwhile takes another one, so that
# the halted server's clients meet nobody's databases but its own when it resumes. At its stop
# the port is free again.
set -eu
script=$(dirname "$0")/fbserver.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/clocklog-fbserver-port.XXXXXX")
trap 'sh "$script" stop "$work/b" >/dev/null 2>&1 || true; sh "$script" stop "$work/a" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

port_of() { sed -n "s/^FB_PORT=//p" "$1"; }

sh "$script" start "$work/a" >/dev/null
halted=$(port_of "$work/a")
sh "$script" halt "$work/a"
sh "$script" start "$work/b" >/dev/null
other=$(port_of "$work/b")
if [ "$other" = "$halted" ]; then
    echo "the port $halted of the halted server went to another server" >&2
    exit 1
fi
sh "$script" resume "$work/a"
[ "$(port_of "$work/a")" = "$halted" ]
sh "$script" stop "$work/a"
if [ -e "${TMPDIR:-/tmp}/clocklog-fbserver.ports/$halted" ]; then
    echo "the port $halted is still reserved after the stop" >&2
    exit 1
fi
echo "halted server kept port $halted; the other server got $other"
