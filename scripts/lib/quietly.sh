# Sourced by the scripts. quietly COMMAND... runs a command with its output kept aside and, when it
# fails, shows the command, its exit status and the last lines of its output on standard error, so
# that no failure goes without its message.
quietly() {
    local log status=0
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAILED (exit $status): $*" >&2
        tail -n 40 "$log" >&2
    fi
    rm -f "$log"
    return "$status"
}
