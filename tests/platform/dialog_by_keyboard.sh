#!/usr/bin/env bash
# slewline-host.exe's About box as a person uses it, on the test's X display: it stays open until a
# key is pressed in it. Return presses OK (the default button) and Escape closes it without OK.
# Usage: dialog_by_keyboard.sh SLEWLINE_HOST_EXE
set -euo pipefail
host=$1
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
    if [ "${SLEWLINE_REAL_DIALOGS:-}" = required ]; then
        echo "FAILED: no display (DISPLAY is unset), and SLEWLINE_REAL_DIALOGS=required"
        exit 1
    fi
    echo "Skipped: no display (DISPLAY is unset); keys need a real window"
    exit 77
fi
out=$(mktemp)
pid=""
# A dialog left open would take the keys of the tests after this one.
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -f "$out"' EXIT
for case in "Return:OK pressed: the dialog closed" "Escape:Closed without OK"; do
    key=${case%%:*}
    expected=${case#*:}
    wine "$host" about >"$out" 2>&1 &
    pid=$!
    # The key goes to the visible window of that caption once there is one, again until the program
    # ends (xdotool may report an error for a key it did deliver); bounded, so that a window that
    # never shows or never closes fails the test instead of hanging it.
    for _ in $(seq 30); do
        sleep 1
        window=$(xdotool search --onlyvisible --name "^About Slewline$" 2>/dev/null | tail -1 || true)
        if [ -n "$window" ]; then
            xdotool windowfocus "$window" 2>/dev/null || true
            xdotool key "$key" 2>/dev/null || true
        fi
        if timeout 2 tail --pid="$pid" -f /dev/null; then break; fi
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$key: the dialog did not close; slewline-host said:"
        cat "$out"
        exit 1
    fi
    wait "$pid"
    pid=""
    for line in ", a real window" "$expected"; do
        grep -q "$line" "$out" || { echo "$key: expected \"$line\" in:"; cat "$out"; exit 1; }
    done
    echo "$key: $expected"
done
