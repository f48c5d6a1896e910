#!/usr/bin/env bash
# Fails when a library includes a header of, or uses a symbol defined by,
# another library that it does not name in its USES (see TeskTargets.cmake).
#   check-layers.sh <source dir> <manifest> <nm>
# Each manifest line: <library>|<folder below the source dir>|<archive>|<uses,
# space-separated>|<file listing the library's sources>
set -euo pipefail

source_dir="$1"
manifest="$2"
nm="$3"

names=()
folders=()
source_lists=()
while IFS='|' read -r name folder _ _ sources; do
    names+=("$name")
    folders+=("$folder")
    source_lists+=("$sources")
done <"$manifest"

# A library's own files: its sources, and the headers in its folder less the
# folders of libraries nested in it.
files_of() {
    local i="$1" j prune=()
    for j in "${!folders[@]}"; do
        case "${folders[j]}" in "${folders[i]}"/*) prune+=(-path "./${folders[j]}" -prune -o) ;; esac
    done
    (cd "$source_dir" && find "./${folders[i]}" "${prune[@]}" -type f \( -name '*.h' -o -name '*.hpp' \) -print)
    sed -e '/^$/d' -e "/^\//!s|^|./${folders[i]}/|" "${source_lists[i]}"
}

# Every #include "..." of the libraries' files, as "<library> <file>:<line> <path>".
includes() {
    local i
    for i in "${!names[@]}"; do
        (cd "$source_dir" && files_of "$i" | sed "s|^$source_dir/|./|" | sort -u |
            xargs -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
            sed -E -e 's|^\./||' -e 's/^([^:]+:[0-9]+):[^"]*"([^"]+)".*/\1 \2/' |
            awk -v n="${names[i]}" '{ print n, $0 }') || true
    done
}

# Global symbols of every archive, as "<library> <type> <symbol>".
symbols() {
    local name archive
    while IFS='|' read -r name _ archive _ _; do
        "$nm" -P -g "$archive" | awk -v n="$name" 'NF >= 2 && length($2) == 1 { print n, $2, $1 }'
    done <"$manifest"
}

include_faults="$(includes | awk -v manifest="$manifest" '
    BEGIN {
        FS = " "
        while ((getline line < manifest) > 0) {
            split(line, field, "|")
            folder[field[1]] = field[2]
            allowed[field[1]] = " " field[4] " "
        }
    }
    {
        # The library that owns the included path: the longest folder it lies in.
        owner = ""; best = 0
        for (library in folder) {
            prefix = folder[library] "/"
            if (substr($3, 1, length(prefix)) == prefix && length(prefix) > best) {
                owner = library; best = length(prefix)
            }
        }
        if (owner != "" && owner != $1 && index(allowed[$1], " " owner " ") == 0)
            printf "%s: %s includes \"%s\" of %s, which %s does not use\n", $1, $2, $3, owner, $1
    }')"

# A use is an undefined reference in one library to a symbol that another
# defines strongly; weak definitions (inline functions, templates) are copies.
symbol_faults="$(symbols | awk -v manifest="$manifest" '
    BEGIN {
        while ((getline line < manifest) > 0) {
            split(line, field, "|")
            allowed[field[1]] = " " field[4] " "
        }
    }
    $2 ~ /^[TDBRGSCi]$/ { if (!($3 in owner)) owner[$3] = $1; next }
    $2 == "U" { uses[++count] = $1 " " $3 }
    END {
        for (i = 1; i <= count; i++) {
            split(uses[i], use, " ")
            definer = owner[use[2]]
            if (definer != "" && definer != use[1] && index(allowed[use[1]], " " definer " ") == 0)
                print use[1], definer, use[2]
        }
    }' | sort -u | c++filt | awk '{ name = $3; for (i = 4; i <= NF; i++) name = name " " $i
        printf "%s: uses %s of %s, which %s does not use\n", $1, name, $2, $1 }')"

if [ -n "$include_faults$symbol_faults" ]; then
    echo "Layering violations (declare the use in tesk_add_library USES when the layer" >&2
    echo "table allows it; otherwise invert it through an interface that app/main wires):" >&2
    printf '%s\n' "$include_faults" "$symbol_faults" | sed '/^$/d' >&2
    exit 1
fi
