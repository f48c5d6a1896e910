#pragma once

namespace vk {

// The textures of one window's renderer. No texture is ever created yet, so
// nothing is retired either.
class TexturePool {
public:
    // Once per frame: destroys the retired textures the GPU is done with.
    void tick_cleanup();
};

} // namespace vk
