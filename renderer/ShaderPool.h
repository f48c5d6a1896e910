#pragma once

#include "renderer/BlendMode.h"
#include "renderer/ShaderHandle.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>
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
    // The draw path's lookup: load's pipeline, or null when it cannot be
    // built. A failure is remembered for the key and answered without the
    // driver until the key's files change (looked at again only when
    // `filesEpoch` differs from the last look, so once per frame) or the
    // pool is rebuilt with a new device or render pass. `newFailure`
    // receives the reason only when the key has just failed.
    VkPipeline resolve(const std::string& vertexPath, const std::string& fragmentPath,
                       vkr::BlendMode blendMode, std::uint64_t filesEpoch,
                       std::string& newFailure);
    // One uncached pipeline from SPIR-V bytes; throws "ShaderPool: failed to
    // create shader module" (also for bytes that are no valid program of the
    // stage they are given for, which never reach the driver) or
    // "ShaderPool: failed to create pipeline".
    VkPipeline createPipeline(const std::vector<std::uint8_t>& vertexSpirv,
                              const std::vector<std::uint8_t>& fragmentSpirv,
                              vkr::BlendMode blendMode);

    // Reverse lookups; outputs untouched when the pipeline is not pooled.
    bool getPathsForPipeline(VkPipeline pipeline, std::string& vertexPath,
                             std::string& fragmentPath) const;
    bool getInfoForPipeline(VkPipeline pipeline, std::string& vertexPath, std::string& fragmentPath,
                            vkr::BlendMode& blendMode) const;

    // Names the pipelines the pool holds now: it changes whenever they are
    // destroyed, and no two pools share one, so a pipeline kept with it
    // (ShaderHandle::kept) is current while the two agree.
    std::uint64_t generation() const { return generation_; }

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

    // The two programs' bytes, each absent when the asset store lacks it.
    struct Sources {
        std::optional<std::vector<std::uint8_t>> vertex;
        std::optional<std::vector<std::uint8_t>> fragment;
        bool operator==(const Sources&) const = default;
    };
    // The sources a key failed with, and the epoch they were last compared in.
    struct Failure {
        Sources sources;
        std::uint64_t checkedEpoch;
    };

    const Key* keyOf(VkPipeline pipeline) const;
    Sources read(const Key& key) const;
    // Builds and caches the key's pipeline; throws load's messages.
    VkPipeline build(const Key& key, const Sources& sources);

    Vorel::Assets& assets_;
    VkDevice device_;
    VkRenderPass renderPass_;
    VkPipelineLayout layout_;
    VkSampleCountFlagBits samples_;
    std::unordered_map<Key, VkPipeline, KeyHash> cache_;
    std::uint64_t generation_;
    std::unordered_map<Key, Failure, KeyHash> failures_;
};

} // namespace vk
