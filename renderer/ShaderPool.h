#pragma once

#include "renderer/BlendMode.h"
#include "renderer/ShaderHandle.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {
class Assets;
}

namespace vk {

// The custom pipelines of one renderer, built from SPIR-V assets for one
// render pass and pipeline layout and kept by (vertex path, fragment path,
// blend mode). Owns every pipeline it hands out. Process thread only.
class ShaderPool {
public:
    ShaderPool(Vorel::Assets& assets, VkDevice device, VkRenderPass renderPass,
               VkPipelineLayout layout, VkSampleCountFlagBits samples);
    ~ShaderPool();
    ShaderPool(const ShaderPool&) = delete;
    ShaderPool& operator=(const ShaderPool&) = delete;

    // The cached pipeline, built on first use. Throws std::runtime_error
    // ("ShaderPool: cannot load vert: <path>", "... frag: <path>", or the
    // createPipeline messages) and caches nothing then.
    ShaderHandle load(const std::string& vertexPath, const std::string& fragmentPath,
                      vkr::BlendMode blendMode);
    // One uncached pipeline from SPIR-V bytes; throws "ShaderPool: failed to
    // create shader module" (also for bytes that are not SPIR-V) or
    // "ShaderPool: failed to create pipeline".
    VkPipeline createPipeline(const std::vector<std::uint8_t>& vertexSpirv,
                              const std::vector<std::uint8_t>& fragmentSpirv,
                              vkr::BlendMode blendMode);

    // Reverse lookups; outputs untouched when the pipeline is not pooled.
    bool getPathsForPipeline(VkPipeline pipeline, std::string& vertexPath,
                             std::string& fragmentPath) const;
    bool getInfoForPipeline(VkPipeline pipeline, std::string& vertexPath, std::string& fragmentPath,
                            vkr::BlendMode& blendMode) const;

    // Destroys every pooled pipeline and adopts the new render pass.
    void updateRenderPass(VkRenderPass renderPass);
    // Destroys every pooled pipeline.
    void cleanup();

private:
    struct Key {
        std::string vertexPath;
        std::string fragmentPath;
        vkr::BlendMode blendMode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    const Key* keyOf(VkPipeline pipeline) const;
    std::vector<std::uint8_t> read(const std::string& path, const char* stage) const;

    Vorel::Assets& assets_;
    VkDevice device_;
    VkRenderPass renderPass_;
    VkPipelineLayout layout_;
    VkSampleCountFlagBits samples_;
    std::unordered_map<Key, VkPipeline, KeyHash> cache_;
};

} // namespace vk
