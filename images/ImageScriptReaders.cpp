/*
 * Turns the options of a script image call into a job that can run later without the script. Each
 * function with options works in two phases: it reads and checks them at once, while a script
 * error can still be thrown, then returns a lambda holding only copied strings and numbers, never
 * the context or a script value. When its turn comes, the job checks the window first, then the
 * source image where one is used, so the first failing check decides the answer. The calls that
 * make an image end in producing, those that only look at one in reading, while destroy and unload
 * answer directly.
 */
#include "images/ImageScriptReaders.h"

#include "images/ImageCalls.h"
#include "images/ImageOptions.h"
#include "images/ImageScriptTasks.h"
#include "scripting/qjs/Convert.h"
#include "scripting/qjs/Exception.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Vorel::ImageScriptReaders {

using ImageScriptTasks::Begun;
using ImageScriptTasks::onWindow;
using ImageScriptTasks::producing;
using ImageScriptTasks::reading;
using ImageScriptTasks::withSource;

// The message goes through "%s" so that a percent sign in it is not taken for a format. The
// RangeError must be raised before the C++ throw, because qjs::exception stands for an error
// already pending in the context.
void refuse(JSContext* ctx, const char* message) {
    JS_ThrowRangeError(ctx, "%s", message);
    throw qjs::exception(ctx);
}

// Numbers pass through without a range check, so 7 comes back as 7. The text "1" is not a number
// here and gives 0, as do undefined, null and objects.
int textureSemantic(JSContext* ctx, JSValueConst value) {
    if (JS_IsNumber(value)) {
        return qjs::Convert<std::int32_t>::fromJs(ctx, value);
    }
    if (!JS_IsString(value)) {
        return 0;
    }
    std::string name = qjs::Convert<std::string>::fromJs(ctx, value);
    // Separators and case are dropped before comparing, so "Data-Linear", "data_linear" and "DATA
    // LINEAR" all become "datalinear". The lambdas take unsigned char because std::isspace and
    // std::tolower are undefined for the negative values a plain char can hold in non-ASCII text.
    std::erase_if(name, [](unsigned char c) { return c == '-' || c == '_' || std::isspace(c); });
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool data =
        name == "data" || name == "linear" || name == "datalinear" || name == "datalinearnopremul";
    return data ? 1 : 0;
}

Work load(JSContext* ctx, std::uint32_t windowId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    std::string path = read.text("path", "");
    std::string key = read.text("id", "image");
    const bool mipmaps = read.flag("mipmaps", true);
    // An object given as textureSemantic wins; textureLoad is looked at only without one.
    const auto chosen = read.object("textureSemantic");
    // The fetch stays inside this expression so that what it returns lives until textureSemantic
    // has read it.
    const int semantic =
        textureSemantic(ctx, chosen ? chosen->get() : read.fetch("textureLoad").get());
    if (path.empty()) {
        refuse(ctx, "Missing path");
    }
    // The outer lambda copies what it uses, since it runs after this function has returned. The
    // inner ones may capture by reference because onWindow, withSource and producing call them
    // before returning. Work passed on to the worker must copy again.
    return [=] {
        return onWindow(windowId, [&] {
            return producing([&] {
                return ImageCalls::pendingLoad(windowId, path.c_str(), key.c_str(), mipmaps,
                                               semantic);
            });
        });
    };
}

namespace {

// The source and destination keys that resize, blur and crop read first.
struct DerivedKeys {
    std::string source;
    std::string destination;
};

// The source is read first because it is also the default destination: with src "a" and no dst,
// the result is stored under "a" again. An empty source is left for the callers to refuse.
DerivedKeys readDerivedKeys(const ImageOptions& read) {
    std::string source = read.text("src", "");
    std::string destination = read.text("dst", source);
    return {std::move(source), std::move(destination)};
}

// "Missing source image key" unless `src` is given; encode and hash read it first.
std::string requiredSource(JSContext* ctx, const ImageOptions& read) {
    std::string source = read.text("src", "");
    if (source.empty()) {
        refuse(ctx, "Missing source image key");
    }
    return source;
}

} // namespace

// Width and height default to 0, which the check refuses, so both are mandatory: src "a" with
// width 64 alone throws. Whether the source exists is left to the job, since a load queued before
// this call may not have stored it yet.
Work resize(JSContext* ctx, std::uint32_t windowId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    const DerivedKeys keys = readDerivedKeys(read);
    const std::int32_t width = read.integer("width", 0);
    const std::int32_t height = read.integer("height", 0);
    const bool mipmaps = read.flag("mipmaps", true);
    if (keys.source.empty() || width <= 0 || height <= 0) {
        refuse(ctx, "Invalid resize params");
    }
    return [=] {
        return onWindow(windowId, [&] {
            return withSource(keys.source, [&] {
                return producing([&] {
                    return ImageCalls::pendingResize(windowId, keys.source.c_str(),
                                                     keys.destination.c_str(), width, height,
                                                     mipmaps);
                });
            });
        });
    };
}

// The defaults for radius and passes are usable, so src alone is enough: it blurs with radius 8 in
// 2 passes. Only an explicit zero or negative value is refused.
Work blur(JSContext* ctx, std::uint32_t windowId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    const DerivedKeys keys = readDerivedKeys(read);
    const std::int32_t radius = read.integer("radius", 8);
    const std::int32_t passes = read.integer("passes", 2);
    const bool mipmaps = read.flag("mipmaps", true);
    if (keys.source.empty() || radius <= 0 || passes <= 0) {
        refuse(ctx, "Invalid blur params");
    }
    return [=] {
        return onWindow(windowId, [&] {
            return withSource(keys.source, [&] {
                return producing([&] {
                    return ImageCalls::pendingBlur(windowId, keys.source.c_str(),
                                                   keys.destination.c_str(), radius, passes,
                                                   mipmaps);
                });
            });
        });
    };
}

// Only the size is mandatory. The offsets default to 0 and are handed to pendingCrop as given,
// negative ones included.
Work crop(JSContext* ctx, std::uint32_t windowId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    const DerivedKeys keys = readDerivedKeys(read);
    const std::int32_t x = read.integer("x", 0);
    const std::int32_t y = read.integer("y", 0);
    const std::int32_t width = read.integer("width", 0);
    const std::int32_t height = read.integer("height", 0);
    const bool mipmaps = read.flag("mipmaps", true);
    if (keys.source.empty() || width <= 0 || height <= 0) {
        refuse(ctx, "Invalid crop params");
    }
    return [=] {
        return onWindow(windowId, [&] {
            return withSource(keys.source, [&] {
                return producing([&] {
                    return ImageCalls::pendingCrop(windowId, keys.source.c_str(),
                                                   keys.destination.c_str(), x, y, width, height,
                                                   mipmaps);
                });
            });
        });
    };
}

// Format and quality are not judged here. A format that encodingOf gives no bytes for fails the
// promise later, whereas a missing source throws at the call.
Work encode(JSContext* ctx, std::uint32_t windowId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    std::string source = requiredSource(ctx, read);
    std::string format = read.text("format", "png");
    const std::int32_t quality = read.integer("quality", 90);
    return [=] {
        return onWindow(windowId, [&] {
            // The return type is spelled out because the two returns differ: a plain AsyncResult
            // on failure, a Begun from reading.
            return withSource(source, [&]() -> Begun {
                const auto image = ImageCalls::readable(windowId, source.c_str());
                if (!image) {
                    return AsyncResult::failure("Image encoding failed");
                }
                // Format and quality are copied because this lambda runs on the worker, after the
                // enclosing job has returned. The shared image pointer handed to reading keeps the
                // pixels alive until then, even if the key is destroyed meanwhile.
                return reading(image, [format, quality](const ImageOps::Image& read) {
                    auto bytes = ImageCalls::encodingOf(read, format.c_str(), quality);
                    return bytes ? AsyncResult::success(std::move(*bytes))
                                 : AsyncResult::failure("Image encoding failed");
                });
            });
        });
    };
}

// The algorithm name is passed on unchecked, so a name hashOf has no result for fails the promise
// instead of throwing at the call. As in encode, the image is looked up in the job and only the
// computation goes to the worker.
Work perceptualHash(JSContext* ctx, std::uint32_t windowId, JSValueConst options) {
    const ImageOptions read(ctx, options);
    std::string source = requiredSource(ctx, read);
    std::string algorithm = read.text("algorithm", "phash");
    return [=] {
        return onWindow(windowId, [&] {
            return withSource(source, [&]() -> Begun {
                const auto image = ImageCalls::readable(windowId, source.c_str());
                if (!image) {
                    return AsyncResult::failure("Unsupported perceptual hash algorithm");
                }
                return reading(image, [algorithm](const ImageOps::Image& read) {
                    auto hash = ImageCalls::hashOf(read, algorithm.c_str());
                    return hash ? AsyncResult::success(std::move(*hash))
                                : AsyncResult::failure("Unsupported perceptual hash algorithm");
                });
            });
        });
    };
}

// The key arrives ready-made, so nothing here can raise a script error. There is no withSource
// check either: for an unknown key the answer is whatever ImageCalls::destroy returns. Being a
// queued job, it acts after the calls queued before it.
Work destroy(std::uint32_t windowId, std::string key) {
    return [windowId, key = std::move(key)] {
        return onWindow(windowId, [&] {
            return AsyncResult::success(ImageCalls::destroy(windowId, key.c_str()));
        });
    };
}

// Queued and checked like destroy, with the window as the only precondition; the result of
// ImageCalls::unload is the answer.
Work unload(std::uint32_t windowId, std::string key) {
    return [windowId, key = std::move(key)] {
        return onWindow(windowId, [&] {
            return AsyncResult::success(ImageCalls::unload(windowId, key.c_str()));
        });
    };
}

} // namespace Vorel::ImageScriptReaders
