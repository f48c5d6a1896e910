# Sourced by the scripts: set-up, then configure and build one build tree.
#   tesk_build <build dir> <extra cmake arguments>...
tesk_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

tesk_build() {
    local build="$1"
    shift
    local quickjs
    quickjs="$("$tesk_repo/scripts/setup" | tail -n 1)"
    cmake -S "$tesk_repo" -B "$build" -G Ninja -DQUICKJS_SOURCE_DIR="$quickjs" "$@"
    cmake --build "$build"
}
