// Script objects of every shape read as createWindow's options. A reading
// returns with no exception left pending or throws the script's own
// exception (or the option's TypeError or RangeError), and reading the same
// object twice gives the same request.

#include "FuzzCheck.h"
#include "PostFxText.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "modules/compositor/ScriptWindowRequest.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

std::string fields(std::initializer_list<int64_t> values) {
    std::string text;
    for (const int64_t value : values) {
        text += std::to_string(value) + " ";
    }
    return text;
}

// Every record field the reader fills for the role, and every text.
std::string requestText(const Module::ScriptWindowRequest& request) {
    const TeskWindowCreateOptions& options = request.options;
    std::string text =
        fields({options.role, options.msaaSamples, options.transparent, options.acceptPointerEvents,
                options.hasAcceptPointerEvents, options.keyboardInteractivity,
                options.hasKeyboardInteractivity, options.hasExclusiveZone, options.exclusiveZone,
                options.hasPosition, options.positionX, options.positionY});
    if (options.role == TESK_WINDOW_ROLE_BAR) {
        const TeskBarOptions& bar = options.roleOptions.bar;
        text += fields({bar.edge, bar.thickness, bar.reserveEnabled, bar.reservedSize});
    } else if (options.role == TESK_WINDOW_ROLE_OVERLAY) {
        const TeskOverlayOptions& overlay = options.roleOptions.overlay;
        text += fields(
            {overlay.width, overlay.height, overlay.hasOffset, overlay.offsetX, overlay.offsetY});
    } else if (options.role == TESK_WINDOW_ROLE_WINDOW) {
        const TeskToplevelOptions& window = options.roleOptions.window;
        text += fields({window.hasSize, window.width, window.height, window.hasState,
                        window.hasMaximized, window.maximized, window.hasFullscreen,
                        window.fullscreen, window.hasMinimized, window.minimized});
    }
    text += request.roleName + "|" + request.title + "|" + request.key + "|" + request.display +
            "|" + request.layerNamespace + "|" + request.anchor + "|" + request.appId;
    return text + (request.postFx ? " " + postFxText(*request.postFx) : " no postFx");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    ScriptObjectSource source(input);
    // Mostly a role the reader knows, so that its options are read too.
    const std::string role =
        input.ConsumeIntegralInRange(0, 3) > 0
            ? "role: " + source.oneOf({"bar", "overlay", "background", "window", "lock", "raw"})
            : "role: " + source.value();
    const qjs::Value options = runtime.evaluate(source.object(role));
    const auto read = [&] {
        return requestText(Module::ScriptWindowRequest::read(runtime.ctx(), options.get()));
    };
    const std::string first = runtime.outcome(read);
    fuzzCheck(runtime.outcome(read) == first, "reading twice gives the same request");
    return 0;
}
