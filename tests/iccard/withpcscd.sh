#!/bin/sh
# Runs a test beside a pcscd of its own with one virtual reader (vsmartcard's vpcd) on a free
# port, in private mount and network namespaces with its own /run and loopback, so that the
# test never meets the machine's pcscd, a reader somebody has plugged in, or another test that
# picked the same port between choosing it and binding it.
#
#   withpcscd.sh PROGRAM [ARGS...]   run the program; inside, CLOCKLOG_VPCD_PORT is the port
#                                    the test's card connects to and CLOCKLOG_PCSCD names this
#                                    script for the two commands below
#   withpcscd.sh stop                (from inside) stop the daemon: the reader is gone
#   withpcscd.sh start               (from inside) start it again: the reader is back
set -eu

start_daemon() {
    pcscd -f ${CLOCKLOG_PCSCD_DEBUG:+-d} -c "$CLOCKLOG_PCSCD_DIR/conf" >>"$CLOCKLOG_PCSCD_DIR/pcscd.log" 2>&1 &
    echo $! >"$CLOCKLOG_PCSCD_DIR/pid"
    # Ready once its socket is there; the ceiling only ends a daemon that never comes up, so it
    # is far beyond what a loaded machine needs.
    i=0
    while [ ! -S /run/pcscd/pcscd.comm ] && [ $i -lt 1200 ]; do
        sleep 0.05
        i=$((i + 1))
    done
}

stop_daemon() {
    pid=$(cat "$CLOCKLOG_PCSCD_DIR/pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        while kill -0 "$pid" 2>/dev/null; do
            sleep 0.05
        done
    fi
    rm -f /run/pcscd/pcscd.comm "$CLOCKLOG_PCSCD_DIR/pid"
}

case "${1:-}" in
stop)
    stop_daemon
    exit 0
    ;;
start)
    start_daemon
    exit 0
    ;;
"")
    echo "usage: $0 PROGRAM [ARGS...] | stop | start" >&2
    exit 2
    ;;
esac

if [ -z "${CLOCKLOG_PCSCD_INSIDE:-}" ]; then
    export CLOCKLOG_PCSCD_INSIDE=1
    exec unshare -Urmn sh "$0" "$@"
fi

# Inside the namespace: a private /run for pcscd's socket.
mount -t tmpfs -o mode=0755 tmpfs /run
ip link set lo up
mkdir -p /run/pcscd
CLOCKLOG_PCSCD_DIR=$(mktemp -d)
export CLOCKLOG_PCSCD_DIR
mkdir "$CLOCKLOG_PCSCD_DIR/conf"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$CLOCKLOG_PCSCD_DIR/conf/vpcd" <<CONF
FRIENDLYNAME "ClockLog Test Reader"
DEVICENAME /dev/null:$(printf '0x%X' "$port")
LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so
CHANNELID $(printf '0x%X' "$port")
CONF
export CLOCKLOG_VPCD_PORT=$port
# Firebird's lock folder of the test's own: one shared outside may hold files of users this
# namespace does not map.
export FIREBIRD_LOCK="$CLOCKLOG_PCSCD_DIR/fblock"
mkdir "$FIREBIRD_LOCK"
export CLOCKLOG_PCSCD="$0"
start_daemon
status=0
"$@" || status=$?
stop_daemon
if [ $status -ne 0 ]; then
    echo "--- pcscd's log" >&2
    tail -n 40 "$CLOCKLOG_PCSCD_DIR/pcscd.log" >&2 || true
fi
rm -rf "$CLOCKLOG_PCSCD_DIR"
exit $status
