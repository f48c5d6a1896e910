# Sourced by the scripts: set-up, then configure and build one build tree.
#   tesk_configure <build dir> <extra cmake arguments>...
#   tesk_build <build dir> <extra cmake arguments>...
tesk_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# The fuzz build is also the project's clang build: the libraries, the
# executable, the tools and the fuzz targets, with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage instrumentation. The
# tests and benchmarks are left to the GCC builds: compiled once more here
# they would cost more than the rest of the build and check no product code.
tesk_fuzz_settings=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                    -DTESK_SANITIZE=address,undefined -DTESK_FUZZ=ON -DTESK_DEBUG_LEVEL=1
                    -DTESK_BUILD_TESTS=OFF -DTESK_BUILD_BENCH=OFF -DTESK_UNITY_BUILD=ON)

tesk_configure() {
    local build="$1"
    shift
    local settings
    mapfile -t settings < <("$tesk_repo/scripts/setup" | tail -n 2)
    [ "${#settings[@]}" -eq 2 ] || { echo "build: set-up failed" >&2; return 1; }
    cmake -S "$tesk_repo" -B "$build" -G Ninja "${settings[@]/#/-D}" "$@"
}

tesk_build() {
    tesk_configure "$@"
    cmake --build "$1"
}
