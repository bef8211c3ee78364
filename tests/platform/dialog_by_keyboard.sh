#!/usr/bin/env bash
# slewline-host.exe's About box as a person uses it, on the test's X display: it stays open until a
# key is pressed in it. Return presses OK (the default button) and Escape closes it without OK.
# Usage: dialog_by_keyboard.sh SLEWLINE_HOST_EXE
set -euo pipefail
host=$1
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for case in "Return:OK pressed: the dialog closed" "Escape:Closed without OK"; do
    key=${case%%:*}
    expected=${case#*:}
    wine "$host" about >"$out" 2>&1 &
    pid=$!
    # Bounded waits: a window that never shows or never closes fails the test instead of hanging it.
    window=$(timeout 60 xdotool search --sync --name "^About Slewline$" | head -1)
    sleep 1
    xdotool key --window "$window" "$key"
    if ! timeout 30 tail --pid="$pid" -f /dev/null; then
        kill "$pid" 2>/dev/null
        echo "$key: the dialog did not close"
        exit 1
    fi
    wait "$pid"
    grep -q "$expected" "$out" || { echo "$key: expected \"$expected\" in:"; cat "$out"; exit 1; }
    echo "$key: $expected"
done
