# Sourced by the scripts: set-up, then configure and build one build tree.
#   tesk_build <build dir> <extra cmake arguments>...
tesk_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

tesk_build() {
    local build="$1"
    shift
    local settings
    mapfile -t settings < <("$tesk_repo/scripts/setup" | tail -n 2)
    [ "${#settings[@]}" -eq 2 ] || { echo "build: set-up failed" >&2; return 1; }
    cmake -S "$tesk_repo" -B "$build" -G Ninja "${settings[@]/#/-D}" "$@"
    cmake --build "$build"
}
