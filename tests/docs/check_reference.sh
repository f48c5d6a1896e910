#!/usr/bin/env bash
# The script reference under docs/reference/ has an entry for every name each
# script module exports (as the executable lists them) and for every event the
# runtime emits (as the sources name them): a heading holding `name` on the
# module's page, and a heading holding "event" on any page.
#   check_reference.sh TESK SOURCE_DIR
set -euo pipefail
tesk="$1"
source_dir="$2"
reference="$source_dir/docs/reference"
code_dirs=(app assets compositor effects images modules native platform scripting ui)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$source_dir"

# Every module the code registers, by the name scripts import.
mapfile -t modules < <(grep -rhoE 'addModule\("[A-Za-z]+/[A-Za-z]+"\)|registerAssetModule\([^"]*"[A-Za-z]+/[A-Za-z]+"\)' \
                           "${code_dirs[@]}" | grep -oE '"[^"]+"' | tr -d '"' | sort -u)
[ "${#modules[@]}" -ge 10 ] || { echo "found only ${#modules[@]} modules in the sources"; exit 1; }

{
    echo 'import * as log from "Vorel/Log";'
    echo 'import { quit } from "Vorel/Engine";'
    echo 'export default function (names) { list(names); }'
    echo 'async function list(names) {'
    echo '    for (const name of names) {'
    echo '        const exported = await import(name);'
    echo '        for (const key of Object.keys(exported)) log.info(`export ${name} ${key}`);'
    echo '    }'
    echo '    quit();'
    echo '}'
} >"$work/index.js"
env -u WAYLAND_DISPLAY timeout 120 "$tesk" "${modules[@]}" -m "$work" >"$work/log" 2>&1 || {
    echo "the listing script failed:"; cat "$work/log"; exit 1; }

status=0
# A heading (##, ### or ####) of the page holding the name in backquotes.
has_heading() {
    grep -qE "^#{2,4} .*\`$2[\`(]" "$1"
}
for module in "${modules[@]}"; do
    page="$reference/${module/\//-}.md"
    [ -f "$page" ] || { echo "no page for $module: $page"; status=1; continue; }
    exports="$(awk -v m="$module" '$0 ~ " export " m " " {print $NF}' "$work/log")"
    [ -n "$exports" ] || { echo "$module exports nothing"; status=1; }
    for name in $exports; do
        has_heading "$page" "$name" || { echo "$module: no entry for $name"; status=1; }
    done
done

# The events: names the compositor queues and the runtime triggers.
mapfile -t events < <(grep -rhoE '(queueEvent|queueKey|queueText)\([^,]+, "[A-Za-z]+"|trigger\("[A-Za-z]+"' \
                          "${code_dirs[@]}" | grep -oE '"[A-Za-z]+"$' | tr -d '"' | sort -u)
[ "${#events[@]}" -ge 10 ] || { echo "found only ${#events[@]} events in the sources"; exit 1; }
for event in "${events[@]}"; do
    grep -qE "^#{2,4} .*\"$event\"" "$reference"/*.md || { echo "no entry for the event \"$event\""; status=1; }
done
exit $status
