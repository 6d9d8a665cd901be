#!/bin/sh
# Starts and stops a Firebird server of the tests' own on 127.0.0.1.
#
#   fbserver.sh start STATE [TZ]
#                             start a new server with empty folders (one a run left behind
#                             is stopped first); with TZ the server runs in that time zone
#                             (its CURRENT_TIMESTAMP is that zone's local time), as a server
#                             left on another zone than its clients does
#   fbserver.sh halt STATE    kill the server abruptly, keep its folder and its port (a crash
#                             or outage)
#   fbserver.sh resume STATE  start the halted server again, same port and databases
#   fbserver.sh stop STATE    stop the server and remove its folder and STATE
#
# FB_WIRECRYPT in the environment of "start" goes into the server's firebird.conf as its
# WireCrypt (Disabled: a server that refuses to encrypt, as an old one does); without it the
# server keeps Firebird's default, Enabled.
#
# STATE is a small shell file that names the server's folder, port and process. The server
# runs with a private Firebird root, lock folder and copy of the security database whose
# SYSDBA password is Firebird's default, so that it never touches a server installed on the
# machine and the tests can use the program's default account. Run as root, the server runs
# as the firebird user like the packaged one, and the folder is the firebird user's.
set -eu

command=${1:-}
state=${2:-}
if [ -z "$command" ] || [ -z "$state" ]; then
    echo "usage: $0 start|halt|resume|stop STATE [TZ]" >&2
    exit 2
fi
zone=${3:-}

system_root=""
for candidate in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
    if [ -e "$candidate/plugins/libEngine12.so" ]; then
        system_root=$candidate
        break
    fi
done
server=/usr/sbin/firebird
system_security=/var/lib/firebird/3.0/system/security3.fdb

as_server_user() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=firebird --regid=firebird --init-groups -- "$@"
    else
        "$@"
    fi
}

listening() {
    ss -Hltn "sport = :$1" 2>/dev/null | grep -q .
}

# A halted server listens nowhere, yet its clients will come back to its port when it resumes:
# a server of another suite started meanwhile must not take the port and answer them with its
# own databases. Each server reserves its port by a file here that names its folder, from its
# start to its stop; a reservation whose folder is gone was left by a run that never stopped.
reservations=${TMPDIR:-/tmp}/clocklog-fbserver.ports

reserved_by_other() {
    owner=$(cat "$reservations/$1" 2>/dev/null) || return 1
    [ "$owner" != "$FB_DIR" ] && [ -d "$owner" ]
}

reserve_port() {
    mkdir -p "$reservations"
    chmod 1777 "$reservations" 2>/dev/null || true
    echo "$FB_DIR" >"$reservations/$1.new"
    mv "$reservations/$1.new" "$reservations/$1"
}

release_port() {
    if [ -n "$FB_PORT" ] && [ -n "$FB_DIR" ] && [ "$(cat "$reservations/$FB_PORT" 2>/dev/null)" = "$FB_DIR" ]; then
        rm -f "$reservations/$FB_PORT"
    fi
}

free_port() {
    port=3051
    while [ $port -lt 3150 ]; do
        if ! listening $port && ! reserved_by_other $port; then
            echo $port
            return 0
        fi
        port=$((port + 1))
    done
    echo "no free port between 3051 and 3149" >&2
    return 1
}

running() {
    # A killed server may stay a zombie where no init process reaps orphans (containers).
    [ -n "${FB_PID:-}" ] || return 1
    stat=$(ps -o stat= -p "$FB_PID" 2>/dev/null) || return 1
    case "$stat" in
    Z*) return 1 ;;
    *) return 0 ;;
    esac
}

kill_server() {
    # Killed, not shut down: the tests want an outage as abrupt as a crash or a pulled cable,
    # and the databases are thrown away or must survive that anyway.
    if running; then
        kill -KILL "$FB_PID" 2>/dev/null || true
        while running; do
            sleep 0.1
        done
    fi
}

write_state() {
    cat >"$state.new" <<STATE
FB_DIR='$FB_DIR'
FB_PORT=$FB_PORT
FB_PID=${FB_PID:-}
FB_TZ='${FB_TZ:-}'
STATE
    mv "$state.new" "$state"
}

make_folder() {
    [ -n "$system_root" ] || { echo "Firebird 3.0 is not installed" >&2; exit 1; }
    [ -r "$system_security" ] || { echo "$system_security is missing (package firebird3.0-server)" >&2; exit 1; }
    FB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/clocklog-fbserver.XXXXXX")
    chmod 755 "$FB_DIR"
    mkdir -p "$FB_DIR/root/intl" "$FB_DIR/lock" "$FB_DIR/tmp" "$FB_DIR/db"
    for entry in plugins lib UDF firebird.msg plugins.conf; do
        ln -s "$(readlink -f "$system_root/$entry")" "$FB_DIR/root/$entry"
    done
    # The character set library must be a real file for the engine to find SJIS_0208.
    cp "$(readlink -f "$system_root/intl/libfbintl.so")" "$(readlink -f "$system_root/intl/fbintl.conf")" \
        "$FB_DIR/root/intl/"
    cp "$system_security" "$FB_DIR/security3.fdb"
    FB_PORT=$(free_port)
    reserve_port "$FB_PORT"
    cat >"$FB_DIR/root/firebird.conf" <<CONF
ServerMode = Super
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $FB_PORT
SecurityDatabase = $FB_DIR/security3.fdb
CONF
    if [ -n "${FB_WIRECRYPT:-}" ]; then
        echo "WireCrypt = $FB_WIRECRYPT" >>"$FB_DIR/root/firebird.conf"
    fi
    echo "security.db = $FB_DIR/security3.fdb" >"$FB_DIR/root/databases.conf"
    chmod 777 "$FB_DIR/db"
    if [ "$(id -u)" = 0 ]; then
        chown -R firebird:firebird "$FB_DIR"
    fi
    echo "ALTER USER SYSDBA PASSWORD 'masterkey';" |
        as_server_user env FIREBIRD="$FB_DIR/root" FIREBIRD_LOCK="$FB_DIR/lock" FIREBIRD_TMP="$FB_DIR/tmp" \
            isql-fb -q -user SYSDBA "$FB_DIR/security3.fdb" >"$FB_DIR/setup.log" 2>&1 ||
        { cat "$FB_DIR/setup.log" >&2; exit 1; }
}

start_server() {
    if listening "$FB_PORT"; then
        # Another program took the port while the server was down.
        echo "port $FB_PORT is in use" >&2
        exit 1
    fi
    # Started without a function or subshell in between, so that $! is the server itself. A
    # zone given at start goes into the server's TZ; without one it keeps the machine's. The
    # server does not inherit the lock of serialise_starts.
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=firebird --regid=firebird --init-groups -- \
            env ${FB_TZ:+"TZ=$FB_TZ"} FIREBIRD="$FB_DIR/root" FIREBIRD_LOCK="$FB_DIR/lock" FIREBIRD_TMP="$FB_DIR/tmp" \
            "$server" >>"$FB_DIR/server.log" 2>&1 </dev/null 9>&- &
    else
        env ${FB_TZ:+"TZ=$FB_TZ"} FIREBIRD="$FB_DIR/root" FIREBIRD_LOCK="$FB_DIR/lock" FIREBIRD_TMP="$FB_DIR/tmp" \
            "$server" >>"$FB_DIR/server.log" 2>&1 </dev/null 9>&- &
    fi
    FB_PID=$!
    write_state
    i=0
    until listening "$FB_PORT"; do
        if ! running || [ $i -ge 100 ]; then
            echo "the Firebird server did not start; its log:" >&2
            cat "$FB_DIR/server.log" >&2 || true
            exit 1
        fi
        sleep 0.1
        i=$((i + 1))
    done
}

FB_DIR=""
FB_PORT=""
FB_PID=""
FB_TZ=""
if [ -f "$state" ]; then
    # shellcheck disable=SC1090
    . "$state"
fi

remove_folder() {
    release_port
    if [ -n "$FB_DIR" ]; then
        case "$FB_DIR" in
        */clocklog-fbserver.*) rm -rf "$FB_DIR" ;;
        esac
    fi
    FB_DIR=""
    rm -f "$state"
}

# Servers started at the same moment (two fixtures, test runs of other checkouts) would pick
# the same free port: one start at a time, from picking the port until the server listens.
serialise_starts() {
    lock=${TMPDIR:-/tmp}/clocklog-fbserver.lock
    if command -v flock >/dev/null 2>&1; then
        exec 9>>"$lock"
        chmod 666 "$lock" 2>/dev/null || true
        flock 9
    fi
}

case "$command" in
start)
    # An interrupted test run can leave its server behind; it never serves a new run.
    kill_server
    remove_folder
    mkdir -p "$(dirname "$state")"
    FB_TZ=$zone
    serialise_starts
    make_folder
    start_server
    echo "Firebird server on 127.0.0.1/$FB_PORT${FB_TZ:+ (TZ=$FB_TZ)}, databases in $FB_DIR/db"
    ;;
resume)
    if [ -z "$FB_DIR" ] || [ ! -d "$FB_DIR" ]; then
        echo "no halted server in $state" >&2
        exit 1
    fi
    if ! running; then
        serialise_starts
        start_server
    fi
    ;;
halt)
    kill_server
    FB_PID=""
    [ -z "$FB_DIR" ] || write_state
    ;;
stop)
    kill_server
    remove_folder
    ;;
*)
    echo "usage: $0 start|halt|resume|stop STATE [TZ]" >&2
    exit 2
    ;;
esac
