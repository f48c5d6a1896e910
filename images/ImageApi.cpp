/*
 * Offers the image operations as C functions that forward to ImageCalls and turn its results into
 * C values. Calls that yield a key or a hash go through `producing`, which writes the text into
 * the caller's buffer and returns 1, or 0 when there is none. Encoded bytes travel differently:
 * the caller receives a heap block and must return it to tesk_image_free_buffer. No state is kept
 * here between calls.
 */
#include "images/tesk_image.h"

#include "app/CApiGuard.h"
#include "images/ImageCalls.h"
#include "images/ImageKeys.h"

#include <cstdlib>
#include <cstring>

// Every function guards its body: a texture pool failure or an allocation
// failure must not unwind through a native module's C frames.

namespace {

// Writes the key of a producing call back; 1 when there was one.
int handBack(const std::optional<std::string>& key, char* out, std::size_t outLength) {
    // The buffer stays untouched in this case, so callers must look at the returned 0 before
    // reading it.
    if (!key)
        return 0;
    Vorel::writeCString(out, outLength, *key);
    return 1;
}

// Both the call and the writing of its text run inside the guard, so a caller sees the same 0 for
// an exception as for a missing result.
template <class Call>
int producing(char* out, std::size_t outLength, Call&& call) {
    return Tesk::guardCApi(0, [&] { return handBack(call(), out, outLength); });
}

// Copies field by field, so the C struct and GradientStop need not share a layout. `stops` must
// point to at least `count` elements; clamping and sorting are not done here.
std::vector<Vorel::GradientStop> workingStops(const TeskImageGradientStop* stops,
                                              std::size_t count) {
    std::vector<Vorel::GradientStop> copied;
    copied.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        copied.push_back({stops[i].offset, stops[i].r, stops[i].g, stops[i].b, stops[i].a});
    return copied;
}

} // namespace

bool tesk_image_exists(const char* key) {
    return Tesk::guardCApi(false, [&] { return Vorel::ImageCalls::exists(key); });
}

int tesk_image_destroy(uint32_t windowId, const char* key) {
    return Tesk::guardCApi(0, [&] { return Vorel::ImageCalls::destroy(windowId, key) ? 1 : 0; });
}

int tesk_image_unload(uint32_t windowId, const char* key) {
    return Tesk::guardCApi(0, [&] { return Vorel::ImageCalls::unload(windowId, key) ? 1 : 0; });
}

// Releases the block with the same C library that tesk_image_encode allocated it from, whichever
// one the calling module uses. Null, as left by a failed encode, is allowed.
void tesk_image_free_buffer(void* buffer) {
    std::free(buffer);
}

int tesk_image_load(uint32_t windowId, const char* path, const char* key, bool mipmaps,
                    int semantic, char* out, size_t outLength) {
    return producing(out, outLength, [&] {
        return Vorel::ImageCalls::load(windowId, path, key, mipmaps, semantic);
    });
}

int tesk_image_gradient(uint32_t windowId, const char* key, const char* type, int width,
                        int height, const TeskImageGradientStop* stops, size_t stopCount,
                        const float* values, size_t valueCount, const char* spread, bool mipmaps,
                        char* out, size_t outLength) {
    // The return type is spelled out because one path returns std::nullopt and another a key, from
    // which the compiler could not deduce a single type.
    return producing(out, outLength, [&]() -> std::optional<std::string> {
        // Null stops are refused even with a count of 0, before workingStops could read through
        // them.
        if (!stops)
            return std::nullopt;
        const std::vector<Vorel::GradientStop> copied = workingStops(stops, stopCount);
        Vorel::ImageCalls::GradientRequest request;
        request.type = type;
        request.width = width;
        request.height = height;
        // `copied` lives until the gradient call has returned, so the request may refer to it
        // without owning it.
        request.stops = copied;
        // Null values leave the request's default in place whatever valueCount says; a span built
        // from them would claim elements that do not exist.
        if (values)
            request.values = std::span<const float>(values, valueCount);
        request.spread = spread;
        request.mipmaps = mipmaps;
        return Vorel::ImageCalls::gradient(windowId, key, request);
    });
}

int tesk_image_resize(uint32_t windowId, const char* source, const char* key, int width,
                      int height, bool mipmaps, char* out, size_t outLength) {
    return producing(out, outLength, [&] {
        return Vorel::ImageCalls::resize(windowId, source, key, width, height, mipmaps);
    });
}

int tesk_image_blur(uint32_t windowId, const char* source, const char* key, int radius,
                    int passes, bool mipmaps, char* out, size_t outLength) {
    return producing(out, outLength, [&] {
        return Vorel::ImageCalls::blur(windowId, source, key, radius, passes, mipmaps);
    });
}

int tesk_image_crop(uint32_t windowId, const char* source, const char* key, int x, int y,
                    int width, int height, bool mipmaps, char* out, size_t outLength) {
    return producing(out, outLength, [&] {
        return Vorel::ImageCalls::crop(windowId, source, key, x, y, width, height, mipmaps);
    });
}

int tesk_image_perceptual_hash(uint32_t windowId, const char* key, const char* algorithm,
                               char* out, size_t outLength) {
    // The text is the only result of this call, so without room for it the hash is not computed at
    // all. The other producing calls make no such test.
    if (!out || outLength == 0)
        return 0;
    return producing(out, outLength, [&] {
        return Vorel::ImageCalls::perceptualHash(windowId, key, algorithm);
    });
}

int tesk_image_encode(uint32_t windowId, const char* key, const char* format, int quality,
                      uint8_t** outBytes, size_t* outLength) {
    // Both pointers are needed, and are tested before the first write. The outputs are then
    // cleared ahead of the guarded work, so any later failure, an exception included, leaves null
    // and 0.
    if (!outBytes || !outLength)
        return 0;
    *outBytes = nullptr;
    *outLength = 0;
    return Tesk::guardCApi(0, [&] {
        const std::optional<std::vector<std::uint8_t>> bytes =
            Vorel::ImageCalls::encode(windowId, key, format, quality);
        // An empty encoding counts as a failure; malloc(0) may return null or a pointer, which
        // would leave the outcome unclear.
        if (!bytes || bytes->empty())
            return 0;
        // The vector frees its own storage when the lambda ends, so the bytes move to a malloc
        // block that std::free can release.
        auto* buffer = static_cast<std::uint8_t*>(std::malloc(bytes->size()));
        if (!buffer)
            return 0;
        std::memcpy(buffer, bytes->data(), bytes->size());
        *outBytes = buffer;
        *outLength = bytes->size();
        // The outputs are set only once the copy is complete, and nothing after the allocation
        // throws, so the block cannot be lost on the way.
        return 1;
    });
}

int tesk_image_render(uint32_t windowId, int32_t elementId, const char* key, bool includeTree,
                      bool hasSize, int width, int height, bool scaling, bool mipmaps,
                      bool cacheCpu, char* out, size_t outLength) {
    return producing(out, outLength, [&] {
        Vorel::ImageCalls::RenderRequest request;
        request.includeTree = includeTree;
        // Without hasSize the given width and height are ignored, and 0 x 0 is passed on instead.
        request.width = hasSize ? width : 0;
        request.height = hasSize ? height : 0;
        request.scaling = scaling;
        request.mipmaps = mipmaps;
        request.cacheCpu = cacheCpu;
        return Vorel::ImageCalls::render(windowId, elementId, key, request);
    });
}

int tesk_screenshot_capture(uint32_t windowId, const char* id, const char* source,
                            const char* display, bool cursor, bool mipmaps) {
    // Has no text to hand back, so it skips `producing` and reports only success or failure.
    return Tesk::guardCApi(0, [&] {
        return Vorel::ImageCalls::screenshot(windowId, id, source, display, cursor, mipmaps) ? 1
                                                                                            : 0;
    });
}
