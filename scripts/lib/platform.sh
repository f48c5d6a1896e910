# Sourced by the scripts that run windows: the Vulkan test layer and the
# headless compositor.
#   tesk_enable_vulkan_layer <build dir>
#       exports the loader settings that put our layer in place, but only when
#       the driver lacks present id or present wait (lavapipe does).
#   tesk_insert_vulkan_layer <build dir>
#       exports them whatever the driver offers.
#   tesk_headless_compositor <build dir> [OPTIONS] -- COMMAND...
#       runs COMMAND on the project's test compositor (built in the build
#       dir; OPTIONS as in tools/test-compositor/README.md) in a private
#       runtime directory, and exits with COMMAND's status.

tesk_driver_has_present_wait() {
    local probe_dir status=0
    probe_dir="$(mktemp -d)"
    chmod 700 "$probe_dir"
    XDG_RUNTIME_DIR="$probe_dir" vulkaninfo 2>/dev/null | grep -q VK_KHR_present_wait || status=1
    rm -rf "$probe_dir"
    return "$status"
}

tesk_enable_vulkan_layer() {
    tesk_driver_has_present_wait && return 0
    tesk_insert_vulkan_layer "$1"
}

tesk_insert_vulkan_layer() {
    local build="$1"
    # VK_ADD_LAYER_PATH keeps the system's layers (validation) findable.
    export VK_ADD_LAYER_PATH="$build/vulkan-layer${VK_ADD_LAYER_PATH:+:$VK_ADD_LAYER_PATH}"
    export VK_INSTANCE_LAYERS="VK_LAYER_TESK_test_platform${VK_INSTANCE_LAYERS:+:$VK_INSTANCE_LAYERS}"
}

tesk_headless_compositor() {
    local build="$1" runtime_dir status=0
    shift
    runtime_dir="$(mktemp -d "${TMPDIR:-/tmp}/tesk-compositor.XXXXXX")"
    XDG_RUNTIME_DIR="$runtime_dir" "$build/test-compositor/tesk-test-compositor" "$@" || status=$?
    rm -rf "$runtime_dir"
    return "$status"
}
