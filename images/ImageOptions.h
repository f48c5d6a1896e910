#pragma once

#include "scripting/qjs/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Vorel {

// Reads the options object of an image script call by the module's rules.
// text, integer: given when truthy; a read that throws counts as not given
// and its exception is cleared, so no later engine call sees it pending.
// flag, number: given when neither undefined nor null; a throwing read throws.
// object: given when truthy. A conversion that fails (a Symbol) throws
// qjs::exception with the engine's exception pending. Script thread only.
class ImageOptions {
public:
    ImageOptions(JSContext* ctx, JSValueConst options)
        : ctx(ctx)
        , options(options) {}

    std::string text(const char* name, const std::string& fallback) const;
    std::int32_t integer(const char* name, std::int32_t fallback) const;
    bool flag(const char* name, bool fallback) const;
    float number(const char* name, float fallback) const;
    // The value when truthy, else none; a throwing read throws.
    std::optional<qjs::Value> object(const char* name) const;
    // The value when truthy, else none; a throwing read counts as not given.
    std::optional<qjs::Value> truthy(const char* name) const;
    // The value as it is; a throwing read throws.
    qjs::Value fetch(const char* name) const;

    JSContext* context() const { return ctx; }

private:
    JSContext* ctx;
    JSValueConst options;
};

} // namespace Vorel
