#!/usr/bin/env bash
# slewline-host.exe's About box as a person uses it, on the test's X display: it stays open until a
# key is pressed in it. Return presses OK (the default button) and Escape closes it without OK.
# Usage: dialog_by_keyboard.sh SLEWLINE_HOST_EXE
set -euo pipefail
host=$1
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
out=$(mktemp)
pid=""
# A dialog left open would take the keys of the tests after this one.
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -f "$out"' EXIT
for case in "Return:OK pressed: the dialog closed" "Escape:Closed without OK"; do
    key=${case%%:*}
    expected=${case#*:}
    wine "$host" about >"$out" 2>&1 &
    pid=$!
    # The key goes to the visible window of that caption once there is one; bounded, so that a
    # window that never shows fails the test instead of hanging it.
    sent=""
    for _ in $(seq 60); do
        sleep 1
        window=$(xdotool search --onlyvisible --name "^About Slewline$" 2>/dev/null | tail -1 || true)
        if [ -n "$window" ] && xdotool key --window "$window" "$key" 2>/dev/null; then
            sent=yes
            break
        fi
    done
    [ -n "$sent" ] || { echo "$key: no About window showed"; exit 1; }
    if ! timeout 30 tail --pid="$pid" -f /dev/null; then
        echo "$key: the dialog did not close"
        exit 1
    fi
    wait "$pid"
    pid=""
    grep -q "$expected" "$out" || { echo "$key: expected \"$expected\" in:"; cat "$out"; exit 1; }
    echo "$key: $expected"
done
