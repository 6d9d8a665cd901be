# shellcheck shell=sh
# Sourced by the scripts that a person runs (install-deps.sh, run-clocklog.sh, run-tests.sh):
# who typed the command, and how to do the few things that need root without making anything
# else run as root. POSIX sh.

# The user who typed the command: under sudo the one who called sudo, so that ClockLog, its
# databases and the build folder belong to that person and not to root.
desktop_user() {
    if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        echo "$SUDO_USER"
    else
        id -un
    fi
}

# Runs a command as root: directly when this is root, else through sudo, else through su
# (Debian installs without sudo when root has a password). Says so before it asks.
as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        echo "This needs root: running it through sudo (your password may be asked)."
        sudo -- "$@"
    else
        echo "This needs root and sudo is not installed: su asks for root's password."
        su root -c "$(shell_quote "$@")"
    fi
}

# The arguments quoted for sh -c.
shell_quote() {
    for word in "$@"; do
        printf "'%s' " "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"
    done
}

# Re-runs the calling script as the desktop user when root runs it on someone's behalf (sudo);
# returns when there is nobody to switch to. The caller sets $top, the checkout. runuser sets
# the user's groups afresh.
become_desktop_user() {
    user=$(desktop_user)
    [ "$(id -u)" = 0 ] && [ "$user" != root ] || return 0
    # A checkout that root made (in a "sudo -i" shell, say) can only be built by root.
    if ! runuser -u "$user" -- test -w "${top:?}"; then
        echo "$top is not writable for $user: carrying on as root."
        return 0
    fi
    uid=$(id -u "$user")
    runtime="/run/user/$uid"
    [ -d "$runtime" ] || runtime=""
    echo "Continuing as $user: ClockLog and its files belong to the user who typed the command."
    exec runuser -u "$user" -- env ${runtime:+XDG_RUNTIME_DIR="$runtime"} "$@"
}

# Stops with a hint when the build folder was made by another user (root, before sudo handed
# the build over to the desktop user).
check_build_folder() {
    if [ -e "$1" ] && [ ! -w "$1" ]; then
        echo "The build folder $1 belongs to $(stat -c %U "$1"); remove it (sudo rm -rf '$1') and run this again." >&2
        exit 1
    fi
}
