/*
 * Lets modules create, update and destroy named RGBA textures in a window's pool, ask for a redraw
 * and read the pool's device generation. Calls check the thread first, then their arguments, then
 * look up the pool or window by id, and return 0 when one of these fails. Creating and updating
 * run in guarded, which turns standard exceptions into 0. A successful update or destruction marks
 * the window for redraw, while creation does not.
 */
#include "native/tesk_renderer.h"

#include "app/Logger.h"
#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "renderer/Texture.h"
#include "renderer/TexturePool.h"
#include "scripting/Scripting.h"

#include <cstring>
#include <exception>
#include <vector>

namespace {

bool onProcessThread() {
    const Vorel::Scripting* scripting = TeskGlobal::services().scripting;
    // Without a scripting service there is nothing to compare the thread with, and the call is let
    // through.
    if (scripting && !scripting->isMainThread()) {
        Logger::error("Renderer operation requires the process thread");
        return false;
    }
    return true;
}

Vorel::Window* windowOf(uint32_t windowId) {
    Tesk::Compositor* compositor = TeskGlobal::services().compositor;
    return compositor ? compositor->getWindow(windowId) : nullptr;
}

vk::TexturePool* poolOf(uint32_t windowId) {
    Vorel::Window* window = windowOf(windowId);
    return window && window->renderer ? window->renderer->texturePool.get() : nullptr;
}

void requestRedraw(uint32_t windowId) {
    if (Vorel::Window* window = windowOf(windowId))
        window->redrawWanted = true;
}

// Pool failures (GPU resources, sizes beyond the device) end here: an
// exception must not cross into a module.
template <class Operation>
int32_t guarded(Operation&& operation) {
    try {
        return operation();
    } catch (const std::exception& error) {
        Logger::error(std::string("Renderer texture operation failed: ") + error.what());
        return 0;
    }
}

// Rows of `stride` bytes (negative walks upwards) as tightly packed rows.
std::vector<uint8_t> packRows(const uint8_t* pixels, int32_t stride, int32_t width,
                              int32_t height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<uint8_t> packed(row * static_cast<std::size_t>(height));
    // With width 3, height 2 and stride 16 a row is 12 bytes: bytes 0 to 11 and 16 to 27 land at 0
    // and 12. With stride -16 the second row is read 16 bytes before pixels, so pixels must point
    // at the row that comes first in the result.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&packed[static_cast<std::size_t>(y) * row],
                    pixels + static_cast<std::ptrdiff_t>(y) * stride, row);
    return packed;
}

} // namespace

int32_t tesk_renderer_create_texture_rgba(uint32_t window_id, const char* name, int32_t width,
                                          int32_t height, int32_t mipmaps) {
    if (!onProcessThread() || width <= 0 || height <= 0 || !name)
        return 0;
    vk::TexturePool* pool = poolOf(window_id);
    if (!pool)
        return 0;
    return guarded([&] {
        // Comes before the buffer, so an oversized request ends in an exception before its memory
        // is allocated.
        pool->check_size(width, height);
        const std::vector<uint8_t> zeros(static_cast<std::size_t>(width) *
                                         static_cast<std::size_t>(height) * 4);
        pool->create_from_rgba(name, zeros.data(), width, height, mipmaps != 0,
                               vkr::TextureSemantic::Colour);
        return 1;
    });
}

int32_t tesk_renderer_update_texture_rgba(uint32_t window_id, const char* name,
                                          const uint8_t* pixels, int32_t stride, int32_t width,
                                          int32_t height, int32_t mipmaps) {
    if (!onProcessThread() || width <= 0 || height <= 0 || !pixels || !name)
        return 0;
    vk::TexturePool* pool = poolOf(window_id);
    if (!pool)
        return 0;
    const int32_t result = guarded([&] {
        pool->check_size(width, height);
        std::vector<uint8_t> packed;
        // Compared in 64 bits because width * 4 can pass the 32-bit limit: 600000000 * 4 is
        // 2400000000, above 2147483647.
        const bool tight = static_cast<int64_t>(stride) == static_cast<int64_t>(width) * 4;
        if (!tight)
            packed = packRows(pixels, stride, width, height);
        // packed lives outside the branch so that rows stays valid through the upload; tight input
        // is used without this copy.
        const uint8_t* rows = tight ? pixels : packed.data();
        // A known name keeps its Texture object and gets new contents; an unknown one is created,
        // so no create call is needed first.
        if (vk::Texture* texture = pool->try_get(name))
            pool->reupload_existing(*texture, rows, width, height, mipmaps != 0,
                                    vkr::TextureSemantic::Colour);
        else
            pool->create_from_rgba(name, rows, width, height, mipmaps != 0,
                                   vkr::TextureSemantic::Colour);
        return 1;
    });
    if (result)
        requestRedraw(window_id);
    return result;
}

int32_t tesk_renderer_destroy_texture(uint32_t window_id, const char* name) {
    if (!onProcessThread() || !name)
        return 0;
    vk::TexturePool* pool = poolOf(window_id);
    if (!pool || !pool->unload(name))
        return 0;
    requestRedraw(window_id);
    return 1;
}

int32_t tesk_renderer_request_window_render(uint32_t window_id) {
    if (!onProcessThread())
        return 0;
    Vorel::Window* window = windowOf(window_id);
    if (!window || !window->renderer)
        return 0;
    window->redrawWanted = true;
    return 1;
}

int32_t tesk_renderer_device_generation(uint32_t window_id) {
    if (!onProcessThread())
        return 0;
    const vk::TexturePool* pool = poolOf(window_id);
    // 0 is also the answer on the wrong thread or without a pool, so by itself it does not tell a
    // generation.
    return pool ? static_cast<int32_t>(pool->device_generation()) : 0;
}
