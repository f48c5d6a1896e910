#pragma once

#include "effects/ParticleAtlasPacker.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Vorel {

class Assets;
class VulkanFrameBackend;

// The particles' texture atlas: a 1024 x 1024 sRGB image of 8 layers that
// the fragment program samples, filled from image assets once per path.
// Its texels are premultiplied in linear light; texel (0, 0) of layer 0 is
// opaque white.
class ParticleAtlas {
public:
    static constexpr VkFormat format = VK_FORMAT_R8G8B8A8_SRGB;

    struct Gpu {
        VkDevice device = VK_NULL_HANDLE;
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        VkQueue queue = VK_NULL_HANDLE;
        VulkanFrameBackend* frames = nullptr;
    };

    enum class Registration { Placed, Failed, FailedBefore };

    ParticleAtlas() = default;
    ParticleAtlas(const ParticleAtlas&) = delete;
    ParticleAtlas& operator=(const ParticleAtlas&) = delete;

    // The image in the shader-read-only layout, its view and sampler, and
    // the white texel. False on the first failure, leaving what exists for
    // destroy().
    bool create(const Gpu& gpu);
    // Also forgets every placed and failed texture.
    void destroy();

    // Places the asset image at `path` once (a placed path answers its
    // region again). A path that cannot be read, decoded, fitted or uploaded
    // fails, and later calls answer FailedBefore without trying again.
    Registration registerTexture(const Assets* assets, const std::string& path,
                                 ParticleAtlasRegion& region);
    // Copies width x height tightly packed RGBA texels to the region; true
    // once the GPU has done it.
    bool uploadPixels(const ParticleAtlasRegion& region, const std::uint8_t* rgba);

    VkImageView view() const { return view_; }
    VkSampler sampler() const { return sampler_; }

private:
    bool createImage();
    bool createSampler();
    // Copies the texels to the region, moving the layers from `oldLayout`
    // through a transfer to the shader-read layout.
    bool copyToLayers(const ParticleAtlasRegion& region, const std::uint8_t* rgba,
                      VkImageLayout oldLayout, std::uint32_t firstLayer, std::uint32_t layers);
    bool placeImage(const Assets* assets, const std::string& path, ParticleAtlasRegion& region);

    Gpu gpu_;
    VkImage image_ = VK_NULL_HANDLE;
    VkDeviceMemory memory_ = VK_NULL_HANDLE;
    VkImageView view_ = VK_NULL_HANDLE;
    VkSampler sampler_ = VK_NULL_HANDLE;
    ParticleAtlasPacker packer_;
    std::unordered_map<std::string, ParticleAtlasRegion> regions_;
    std::unordered_set<std::string> failed_;
};

} // namespace Vorel
