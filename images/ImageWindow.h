#pragma once

#include <cstdint>
#include <optional>

namespace vk {
class TexturePool;
}

namespace Vorel {

class Window;

// What an image call needs of the window it names.
struct ImageWindow {
    Window* window = nullptr;
    // Null when the renderer has none.
    vk::TexturePool* pool = nullptr;

    // The compositor of the services record, the window and its renderer;
    // empty when any is absent.
    static std::optional<ImageWindow> find(std::uint32_t windowId);
    // find(), also requiring the texture pool.
    static std::optional<ImageWindow> findWithTextures(std::uint32_t windowId);
    void requestRedraw() const;
};

} // namespace Vorel
