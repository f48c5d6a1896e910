#!/usr/bin/env bash
# Run by scripts/demo inside the test compositor: starts COMMAND (the bar),
# waits until the bar says it is ready and a few seconds more, saves the
# output with grim to $TESK_DEMO_SHOT, prints its path and ends the bar with
# SIGINT, unless $TESK_DEMO_KEEP is 1.
#   demo-run.sh COMMAND...
set -uo pipefail
log="$(mktemp "${TMPDIR:-/tmp}/tesk-demo.XXXXXX")"
trap 'rm -f "$log"' EXIT
"$@" > >(tee "$log") &
bar=$!
trap 'kill -INT "$bar" 2>/dev/null; wait "$bar"' INT TERM
until grep -q "bar ready" "$log"; do
    kill -0 "$bar" 2>/dev/null || { wait "$bar"; exit $?; }
    sleep 0.2
done
# The clock ticks and the highlight slides once before the picture.
sleep 4
grim "$TESK_DEMO_SHOT" && echo "demo: screenshot saved to $TESK_DEMO_SHOT" >&2
if [ "${TESK_DEMO_KEEP:-0}" != 1 ]; then
    kill -INT "$bar"
fi
wait "$bar"
