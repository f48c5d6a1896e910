#!/usr/bin/env bash
# Run by scripts/demo inside the test compositor: starts COMMAND (the script),
# waits until it is ready ($TESK_DEMO_READY_LINE in its output when set, else
# a mapped window on the compositor, asked through $TESK_DEMO_CONTROL) and a
# few seconds more, saves the output with grim to $TESK_DEMO_SHOT, prints its
# path and ends the script with SIGINT, unless $TESK_DEMO_KEEP is 1. SIGINT
# (Ctrl-C) or SIGTERM at any step ends the script and this runner at once.
#   demo-run.sh COMMAND...
set -uo pipefail
log="$(mktemp "${TMPDIR:-/tmp}/tesk-demo.XXXXXX")"
windows="$(mktemp "${TMPDIR:-/tmp}/tesk-demo-windows.XXXXXX")"
trap 'rm -f "$log" "$windows"' EXIT
"$@" > >(tee "$log") &
client=$!
step_pid=""

# The compositor stops serving as soon as it is interrupted, so a step left
# running (grim waiting for a frame) would wait for ever: it goes too.
stop() {
    [ -z "$step_pid" ] || kill "$step_pid" 2>/dev/null
    kill -INT "$client" 2>/dev/null
    wait "$client"
    exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM

# Runs one step in the background and waits for it: bash runs a trap only
# after a foreground command ends, but interrupts `wait` at once.
step() {
    "$@" &
    step_pid=$!
    wait "$step_pid"
    local status=$?
    step_pid=""
    return "$status"
}

# True once the script shows something.
ready() {
    if [ -n "${TESK_DEMO_READY_LINE:-}" ]; then
        grep -q "$TESK_DEMO_READY_LINE" "$log"
        return
    fi
    step "$TESK_DEMO_CONTROL" windows >"$windows" || return 1
    local window
    for window in $(sed 's/^ok//' "$windows"); do
        step "$TESK_DEMO_CONTROL" wait 100 mapped "$window" >/dev/null && return 0
    done
    return 1
}

until ready; do
    kill -0 "$client" 2>/dev/null || { wait "$client"; exit $?; }
    step sleep 0.2
done
# Animations started with the script run a little before the picture.
step sleep 4
step grim "$TESK_DEMO_SHOT" && echo "demo: screenshot saved to $TESK_DEMO_SHOT" >&2
if [ "${TESK_DEMO_KEEP:-0}" != 1 ]; then
    kill -INT "$client"
fi
wait "$client"
