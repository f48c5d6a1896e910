#!/usr/bin/env bash
# Run by scripts/demo inside the test compositor: starts COMMAND (the script),
# waits until it is ready ($TESK_DEMO_READY_LINE in its output when set, else
# a mapped window on the compositor, asked through $TESK_DEMO_CONTROL) and a
# few seconds more, saves the output with grim to $TESK_DEMO_SHOT, prints its
# path and ends the script with SIGINT, unless $TESK_DEMO_KEEP is 1.
#   demo-run.sh COMMAND...
set -uo pipefail
log="$(mktemp "${TMPDIR:-/tmp}/tesk-demo.XXXXXX")"
trap 'rm -f "$log"' EXIT
"$@" > >(tee "$log") &
client=$!
trap 'kill -INT "$client" 2>/dev/null; wait "$client"' INT TERM

# True once the script shows something.
ready() {
    if [ -n "${TESK_DEMO_READY_LINE:-}" ]; then
        grep -q "$TESK_DEMO_READY_LINE" "$log"
        return
    fi
    local window
    for window in $("$TESK_DEMO_CONTROL" windows | sed 's/^ok//'); do
        "$TESK_DEMO_CONTROL" wait 100 mapped "$window" >/dev/null && return 0
    done
    return 1
}

until ready; do
    kill -0 "$client" 2>/dev/null || { wait "$client"; exit $?; }
    sleep 0.2
done
# Animations started with the script run a little before the picture.
sleep 4
grim "$TESK_DEMO_SHOT" && echo "demo: screenshot saved to $TESK_DEMO_SHOT" >&2
if [ "${TESK_DEMO_KEEP:-0}" != 1 ]; then
    kill -INT "$client"
fi
wait "$client"
