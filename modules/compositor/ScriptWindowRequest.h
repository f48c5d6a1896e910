#pragma once

#include "compositor/tesk_compositor.h"
#include "renderer/PostFxConfig.h"
#include "scripting/qjs/Value.h"

#include <optional>
#include <string>

namespace Module {

// A createWindow request as read from its script options: the C record,
// copies of its texts, and post-processing to apply once the window exists.
// Holds no script value, so it may travel to the main thread; the record
// points at the copies only after pointTexts().
class ScriptWindowRequest {
public:
    // Reads the options in their documented order; throws qjs::exception
    // with the script's TypeError or RangeError pending for bad options.
    static ScriptWindowRequest read(JSContext* ctx, JSValueConst options);

    // Points the record's texts at this object's copies; call on the thread
    // that hands the record on, after the last copy or move.
    const TeskWindowCreateOptions& pointTexts();

    TeskWindowCreateOptions options{};
    std::string roleName;
    std::string title = "Tesk Window";
    std::string key;
    std::string display;
    std::string layerNamespace;
    std::string anchor;
    std::string appId = "tesk";
    std::optional<Vorel::PostFxConfig> postFx;
};

} // namespace Module
