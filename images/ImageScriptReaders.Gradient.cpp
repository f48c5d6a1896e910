/*
 * Reads the options of gradient and render calls into plain values and returns a Work that makes
 * the image from them later. Reading and running are kept apart: bad options are refused during
 * the script's call, while windows and elements are looked up when the Work runs. Getters can run
 * script code, so the order of the reads is visible to scripts and should be kept.
 */
#include "images/ImageScriptReaders.h"

#include "images/ImageCalls.h"
#include "images/ImageOptions.h"
#include "images/ImageScriptTasks.h"
#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Exception.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Vorel::ImageScriptReaders {

namespace {

bool isNullish(const qjs::Value& value) {
    return JS_IsUndefined(value.get()) || JS_IsNull(value.get());
}

// `first`, else `second` when `first` is undefined or null.
qjs::Value eitherOf(const ImageOptions& read, const char* first, const char* second) {
    // An offset given as "at: 0" counts as given, and "offset" is then not read.
    qjs::Value value = read.fetch(first);
    return isNullish(value) ? read.fetch(second) : value;
}

std::int32_t lengthOf(JSContext* ctx, JSValueConst array) {
    return qjs::Convert<std::int32_t>::fromJs(ctx, ImageOptions(ctx, array).fetch("length").get());
}

float numberAt(JSContext* ctx, JSValueConst array, std::uint32_t index) {
    const qjs::Value element{ctx, JS_GetPropertyUint32(ctx, array, index)};
    if (JS_IsException(element.get())) {
        // A throwing element getter ends the whole read, with the engine's exception still pending
        // for the script.
        throw qjs::exception(ctx);
    }
    return qjs::Convert<float>::fromJs(ctx, element.get());
}

// Turns {at: 0.5, colour: [1, 0, 0, 1]} into the stop {0.5, 1, 0, 0, 1}.
GradientStop readStop(JSContext* ctx, JSValueConst stop) {
    if (!JS_IsObject(stop)) {
        refuse(ctx, "Gradient stop must be an object");
    }
    const ImageOptions read(ctx, stop);
    const qjs::Value offset = eitherOf(read, "at", "offset");
    // -1 stands for a missing offset, so the test below refuses missing and negative offsets
    // alike.
    const float at = isNullish(offset) ? -1.0F : qjs::Convert<float>::fromJs(ctx, offset.get());
    if (at < 0.0F) {
        refuse(ctx, "Gradient stop missing 'at' (or 'offset')");
    }
    const qjs::Value colour = eitherOf(read, "colour", "color");
    // JS_IsArray can return -1 for a failure, hence the comparison. The length is read only from a
    // real array, and elements past the fourth are ignored.
    if (JS_IsArray(ctx, colour.get()) <= 0 || lengthOf(ctx, colour.get()) < 4) {
        refuse(ctx, "Gradient stop colour must be [r,g,b,a]");
    }
    const JSValueConst rgba = colour.get();
    // Braces evaluate from left to right, so the four channels are read in index order.
    return {at, numberAt(ctx, rgba, 0), numberAt(ctx, rgba, 1), numberAt(ctx, rgba, 2),
            numberAt(ctx, rgba, 3)};
}

// Room made at once for this many stops at most: a sparse Array may claim far
// more elements than it holds, and its first hole is refused anyway.
constexpr std::int32_t reservedStops = 256;

std::vector<GradientStop> readStops(JSContext* ctx, const ImageOptions& read) {
    const auto stops = read.object("stops");
    if (!stops) {
        // The code below uses stops without another test, so it relies on refuse not returning.
        refuse(ctx, "Missing gradient stops");
    }
    if (JS_IsArray(ctx, stops->get()) <= 0) {
        refuse(ctx, "Gradient stops must be an array");
    }
    // A length that converts to a negative count holds no stop.
    const std::int32_t count = lengthOf(ctx, stops->get());
    if (count < 2) {
        refuse(ctx, "Gradient requires at least two stops");
    }
    std::vector<GradientStop> result;
    result.reserve(static_cast<std::size_t>(std::min(count, reservedStops)));
    // The count is read once. Should a getter shorten the array meanwhile, the missing elements
    // read as undefined and readStop refuses them.
    for (std::int32_t index = 0; index < count; ++index) {
        const qjs::Value stop{
            ctx, JS_GetPropertyUint32(ctx, stops->get(), static_cast<std::uint32_t>(index))};
        if (JS_IsException(stop.get())) {
            throw qjs::exception(ctx);
        }
        result.push_back(readStop(ctx, stop.get()));
    }
    return result;
}

// x and y of the point object `name` of `owner`, by the number rule.
std::array<float, 2> readPoint(const ImageOptions& owner, const char* name,
                               std::array<float, 2> fallback) {
    // Without the object both coordinates fall back; with one that gives only x, y alone does.
    const auto point = owner.object(name);
    if (!point) {
        return fallback;
    }
    const ImageOptions read(owner.context(), point->get());
    return {read.number("x", fallback[0]), read.number("y", fallback[1])};
}

// Gives the start and end points as x, y, x, y. Without "linear" the line runs from corner to
// corner, and {to: {x: 0}} gives {0, 0, 0, 1}.
std::vector<float> readLinear(const ImageOptions& options) {
    const auto linear = options.object("linear");
    if (!linear) {
        return {0.0F, 0.0F, 1.0F, 1.0F};
    }
    const ImageOptions read(options.context(), linear->get());
    const auto from = readPoint(read, "from", {0.0F, 0.0F});
    const auto to = readPoint(read, "to", {1.0F, 1.0F});
    return {from[0], from[1], to[0], to[1]};
}

// Gives centre x and y, radius, focal x and y, and inner radius, in that order; the default values
// above follow it too.
std::vector<float> readRadial(const ImageOptions& options) {
    const auto radial = options.object("radial");
    if (!radial) {
        return {0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0.0F};
    }
    const ImageOptions read(options.context(), radial->get());
    // The spelling "center" wins when it holds a truthy value, and "centre" is read otherwise.
    const char* centreName = read.object("center") ? "center" : "centre";
    const auto centre = readPoint(read, centreName, {0.5F, 0.5F});
    const float radius = read.number("radius", 0.5F);
    // The focal point falls back to the centre just read, so the centre must come first. A centre
    // of {x: 0.2, y: 0.3} alone gives {0.2, 0.3, 0.5, 0.2, 0.3, 0}.
    const auto focal = readPoint(read, "focal", centre);
    const float inner = read.number("innerRadius", 0.0F);
    return {centre[0], centre[1], radius, focal[0], focal[1], inner};
}

// A width or height not above 0 taken from `size` when it gives one.
std::int32_t sizedBy(const std::optional<qjs::Value>& size, JSContext* ctx, const char* name,
                     std::int32_t given) {
    // An explicit length wins: width 300 with size.x 64 stays 300, while width 0 takes 64.
    if (given > 0 || !size) {
        return given;
    }
    return ImageOptions(ctx, size->get()).integer(name, given);
}

} // namespace

// Checks type and size before reading the stops, so a call wrong in several ways is refused for
// the earliest of them.
Work gradient(JSContext* ctx, std::uint32_t windowId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    std::string type = read.text("type", "");
    if (type != "linear" && type != "radial") {
        refuse(ctx, "Invalid gradient type (expected 'linear' or 'radial')");
    }
    std::int32_t width = read.integer("width", 0);
    std::int32_t height = read.integer("height", 0);
    const auto size = read.object("size");
    width = sizedBy(size, ctx, "x", width);
    height = sizedBy(size, ctx, "y", height);
    if (width <= 0 || height <= 0) {
        refuse(ctx, "Invalid gradient size");
    }
    std::string key = read.text("dst", "gradient");
    std::string spread = read.text("spread", "pad");
    const bool mipmaps = read.flag("mipmaps", true);
    std::vector<GradientStop> stops = readStops(ctx, read);
    // The count of values depends on the type, four for linear and six for radial, so type and
    // values must be passed on together.
    std::vector<float> values = type == "linear" ? readLinear(read) : readRadial(read);
    // Captures copies of the variables the body uses. The context and the options reader are not
    // among them, so the Work touches no script value when it runs.
    return [=] {
        return ImageScriptTasks::onWindow(windowId, [&] {
            ImageCalls::GradientRequest request;
            // type and spread point into the strings captured by the Work, so these pointers are
            // valid only as long as it lives.
            request.type = type.c_str();
            request.width = width;
            request.height = height;
            request.stops = stops;
            request.values = values;
            request.spread = spread.c_str();
            request.mipmaps = mipmaps;
            return ImageScriptTasks::producing(
                [&] { return ImageCalls::pendingGradient(windowId, key.c_str(), request); });
        });
    };
}

Work render(JSContext* ctx, std::uint32_t windowId, std::int32_t elementId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    // The default key names the window and the element: window 3 and element 12 give "/ram/3:12".
    // Rendering the same element again without "dst" therefore uses the same key.
    std::string key = read.text("dst", std::string("/ram/")
                                           .append(std::to_string(windowId))
                                           .append(":")
                                           .append(std::to_string(elementId)));
    ImageCalls::RenderRequest request;
    request.includeTree = read.flag("includeTree", false);
    request.scaling = read.flag("scaling", true);
    request.mipmaps = read.flag("mipmaps", true);
    request.cacheCpu = read.flag("cacheCPU", true);
    // Without "size" the request keeps its own default width and height; a size lacking x or y
    // sets that side to 0.
    if (const auto size = read.object("size")) {
        const ImageOptions sizeRead(ctx, size->get());
        request.width = sizeRead.integer("x", 0);
        request.height = sizeRead.integer("y", 0);
    }
    return [=] {
        return ImageScriptTasks::onWindow(windowId, [&] {
            // Tested when the Work runs, since the element may have gone after the script's call.
            if (!ImageCalls::elementExists(windowId, elementId)) {
                return AsyncResult::failure("Invalid element");
            }
            return ImageScriptTasks::refusable([&] {
                return ImageScriptTasks::producedKey(
                    ImageCalls::render(windowId, elementId, key.c_str(), request));
            });
        });
    };
}

} // namespace Vorel::ImageScriptReaders
