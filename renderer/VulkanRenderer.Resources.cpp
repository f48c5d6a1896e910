/*
 * Creates, rebinds and releases the textures and fonts of a renderer. build_texture_resources
 * makes the default texture first, because the texture pool is given its descriptor pool, and
 * ensure_font later loads fonts through that texture pool. The pool object outlives
 * release_texture_resources, which lets the next build attach it to a new device.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/Font.h"
#include "renderer/TextureReadback.h"

#include <algorithm>

// Textures, the default texture and the font cache of a renderer.
namespace Vorel {

bool VulkanRenderer::create_default_texture_resources(const char* context) {
    const VulkanWindowBackend& backend = *window_backend;
    return default_texture.create(backend.device, backend.physicalDevice, backend.queue,
                                  *frame_backend, descriptor_set_layout, context);
}

void VulkanRenderer::destroy_default_texture_resources() {
    default_texture.destroyTexture();
}

std::shared_ptr<vkr::Font> VulkanRenderer::ensure_font(const std::string& name) {
    if (auto cached = font_cache.find(name))
        return cached;
    if (!texturePool)
        return nullptr;
    // Fonts are rasterised for the larger of the two scales, and at least 1: buffer scale 1 with
    // raster scale 1.5 gives 1.5, while buffer scale 2 with 1.5 gives 2.
    const float scale =
        std::max(static_cast<float>(std::max(buffer_scale, 1)), font_cache.rasterScale());
    return font_cache.ensure(name, *texturePool, assets, scale);
}

void VulkanRenderer::set_font_raster_scale(float scale) {
    font_cache.setRasterScale(scale);
}

// A buffer scale of zero or less counts as 1.
void VulkanRenderer::update_cached_font_scales(int bufferScale) {
    set_font_raster_scale(static_cast<float>(bufferScale > 0 ? bufferScale : 1));
}

bool VulkanRenderer::read_texture_rgba(const vk::Texture& texture, int width, int height,
                                       std::vector<std::uint8_t>& out) {
    const VulkanWindowBackend& backend = *window_backend;
    return vk::TextureReadback::read(backend.device, backend.physicalDevice, backend.queue,
                                     *frame_backend, texture, width, height, out);
}

bool VulkanRenderer::build_texture_resources() {
    if (!create_default_texture_resources("Failed to create default texture resources"))
        return false;
    // Without assets there is no texture pool: the build still succeeds with the default texture
    // alone, and ensure_font returns null for fonts not yet cached.
    if (!assets)
        return true;
    const VulkanWindowBackend& backend = *window_backend;
    const vk::TexturePool::Backend textures{backend.device,
                                            backend.physicalDevice,
                                            backend.queue,
                                            frame_backend.get(),
                                            default_texture.descriptorPool(),
                                            descriptor_set_layout};
    if (!texturePool) {
        texturePool = std::make_unique<vk::TexturePool>(
            *assets, textures.device, textures.physicalDevice, textures.queue, *frame_backend,
            textures.descriptorPool, textures.layout);
        // The offscreen pass cache may hold a view and framebuffer of a target.
        texturePool->set_render_target_release_hook([this](VkImage image) {
            if (offscreen_backend)
                offscreen_backend->forgetPassCacheTarget(image);
        });
        return true;
    }
    // After a recovery: the same pool and fonts on the new device.
    texturePool->rebind(textures);
    // Comes after rebind, as the fonts were loaded through the pool and need it on the new device.
    font_cache.restoreAtlases();
    return true;
}

void VulkanRenderer::release_texture_resources() {
    // The pool goes first, since it was handed the descriptor pool that belongs to
    // default_texture.
    if (texturePool)
        texturePool->cleanup();
    default_texture.destroy();
}

} // namespace Vorel
