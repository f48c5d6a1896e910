# Sourced by scripts/test: the test layer as an ordinary client meets it,
# optimised and unsanitized, under valgrind's memcheck. The sanitized builds
# miss what only optimised code does (such as reading a value before testing
# whether it is set), and a sanitized library cannot run under valgrind.
#   tesk_memcheck_vulkan_layer <build dir>
#       runs vkcube-wayland for a few frames on the test compositor through
#       the layer built in the build dir; fails on any memory error or
#       definite leak that the driver's and loader's suppressions
#       (memcheck-driver.supp) do not cover, and when the layer was not in
#       the client's device chain (the loader skips a layer it cannot find).
#       Prints valgrind's and the loader's output only when it fails.

tesk_memcheck_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$tesk_memcheck_dir/platform.sh"

# A subshell: the loader settings stay out of the caller's environment.
tesk_memcheck_vulkan_layer() (
    local build="$1" log status=0
    log="$build/vulkan-layer-memcheck.log"
    tesk_insert_vulkan_layer "$build"
    export VK_LOADER_DEBUG=layer
    # Five frames: one more than the four images of lavapipe's swapchain, so
    # one comes back. The suppressions name the loader's frames deep in the
    # stack, and the driver's, which is unloaded before the leak check. The
    # time-out only keeps a hung client from holding up the run.
    tesk_headless_compositor "$build" -- timeout 300 \
        valgrind --error-exitcode=97 --track-origins=yes --num-callers=40 --keep-debuginfo=yes \
            --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
            --suppressions="$tesk_memcheck_dir/memcheck-driver.supp" \
            vkcube-wayland --c 5 >"$log" 2>&1 || status=$?
    if [ "$status" -eq 0 ] &&
        grep -qF 'Inserted device layer "VK_LAYER_TESK_test_platform"' "$log"; then
        grep -F "ERROR SUMMARY" "$log"
        return 0
    fi
    cat "$log" >&2
    if [ "$status" -eq 0 ]; then
        echo "memcheck: the client ran without the test layer" >&2
    else
        echo "memcheck: the client under valgrind through the test layer failed (status $status)" >&2
    fi
    return 1
)
