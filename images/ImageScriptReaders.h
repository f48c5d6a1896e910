#pragma once

#include "images/ImageJobQueue.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <string>

// The argument readers of the "Tesk/Image" functions: each reads and checks
// the options on the script thread, throws qjs::exception with the script
// error pending when they are unusable, and otherwise gives the job of the
// image queue holding copies of what it read.
namespace Vorel::ImageScriptReaders {

using Work = ImageJobQueue::Begin;

Work load(JSContext* ctx, std::uint32_t windowId, JSValueConst options);
Work resize(JSContext* ctx, std::uint32_t windowId, JSValueConst options);
Work blur(JSContext* ctx, std::uint32_t windowId, JSValueConst options);
Work crop(JSContext* ctx, std::uint32_t windowId, JSValueConst options);
Work gradient(JSContext* ctx, std::uint32_t windowId, JSValueConst options);
Work encode(JSContext* ctx, std::uint32_t windowId, JSValueConst options);
Work perceptualHash(JSContext* ctx, std::uint32_t windowId, JSValueConst options);
Work destroy(std::uint32_t windowId, std::string key);
Work unload(std::uint32_t windowId, std::string key);
Work render(JSContext* ctx, std::uint32_t windowId, std::int32_t elementId, JSValueConst options);

// The texture semantic a value names: a number as it is, a text 1 when it
// names linear data, anything else 0.
int textureSemantic(JSContext* ctx, JSValueConst value);

// Raises a RangeError with `message` and throws it.
[[noreturn]] void refuse(JSContext* ctx, const char* message);

} // namespace Vorel::ImageScriptReaders
