# Sourced by the scripts that run windows: the Vulkan test layer and the
# headless compositor.
#   tesk_enable_vulkan_layer <build dir>
#       exports the loader settings that put our layer in place, but only when
#       the driver lacks present id or present wait (lavapipe does).
#   tesk_headless_compositor ARGS...
#       runs tools/headless-compositor/headless-sway with ARGS.

tesk_driver_has_present_wait() {
    local probe_dir status=0
    probe_dir="$(mktemp -d)"
    chmod 700 "$probe_dir"
    XDG_RUNTIME_DIR="$probe_dir" vulkaninfo 2>/dev/null | grep -q VK_KHR_present_wait || status=1
    rm -rf "$probe_dir"
    return "$status"
}

tesk_enable_vulkan_layer() {
    local build="$1"
    tesk_driver_has_present_wait && return 0
    # VK_ADD_LAYER_PATH keeps the system's layers (validation) findable.
    export VK_ADD_LAYER_PATH="$build/vulkan-layer${VK_ADD_LAYER_PATH:+:$VK_ADD_LAYER_PATH}"
    export VK_INSTANCE_LAYERS="VK_LAYER_TESK_test_platform${VK_INSTANCE_LAYERS:+:$VK_INSTANCE_LAYERS}"
}

tesk_headless_compositor() {
    "$tesk_repo/tools/headless-compositor/headless-sway" "$@"
}
