/*
 * Builds custom pipelines on demand and caches them by paths and blend mode. Both load and resolve
 * look in the cache, then read the sources and call build, which creates the pipeline and stores
 * it. They differ on failure: load lets the exception through, while resolve turns it into null
 * and remembers the sources that failed. Cleanup empties both maps and takes a new generation,
 * which is how pipelines kept outside the pool are recognised as stale.
 */
#include "renderer/ShaderPool.h"

#include "assets/Assets.h"
#include "renderer/GraphicsPipelineFactory.h"
#include "renderer/SpirvCode.h"

#include <atomic>
#include <functional>
#include <stdexcept>

namespace vk {
namespace {

// Destroys a shader module when it goes out of scope.
class ScopedModule {
public:
    explicit ScopedModule(VkDevice device)
        : device_(device) {}
    ~ScopedModule() {
        if (module_)
            vkDestroyShaderModule(device_, module_, nullptr);
    }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;

    // Meant for one call per object: a second would overwrite the handle that the destructor has
    // to destroy.
    bool create(const std::vector<std::uint8_t>& bytes, VkShaderStageFlagBits stage) {
        return Vorel::SpirvCode::createModule(device_, bytes, stage, module_) == VK_SUCCESS;
    }
    VkShaderModule get() const { return module_; }

private:
    VkDevice device_;
    VkShaderModule module_ = VK_NULL_HANDLE;
};

std::uint64_t nextPoolGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    // The first generation is 1, leaving 0 to mean that nothing is kept. Relaxed order is enough
    // because only the uniqueness of the number matters.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

std::size_t ShaderPool::KeyHash::operator()(const Key& key) const {
    const std::hash<std::string> text;
    // The shifts make the parts' positions count: without them, swapped paths would collide and
    // two equal paths would cancel to zero.
    return text(key.vertexPath) ^ (text(key.fragmentPath) << 1) ^
           (static_cast<std::size_t>(key.blendMode) << 2);
}

ShaderPool::ShaderPool(Vorel::Assets& assets, VkDevice device, VkRenderPass renderPass,
                       VkPipelineLayout layout, VkSampleCountFlagBits samples)
    : assets_(assets)
    , device_(device)
    , renderPass_(renderPass)
    , layout_(layout)
    , samples_(samples)
    , generation_(nextPoolGeneration()) {}

// The device must still exist here, since cleanup destroys the pipelines on it.
ShaderPool::~ShaderPool() {
    cleanup();
}

ShaderHandle ShaderPool::load(const std::string& vertexPath, const std::string& fragmentPath,
                              vkr::BlendMode blendMode) {
    const Key key{vertexPath, fragmentPath, blendMode};
    if (const auto cached = cache_.find(key); cached != cache_.end())
        return {cached->second, blendMode, vertexPath, fragmentPath};
    // Remembered failures are not consulted, so after a failure each load reads the files and
    // tries again.
    return {build(key, read(key)), blendMode, vertexPath, fragmentPath};
}

VkPipeline ShaderPool::resolve(const std::string& vertexPath, const std::string& fragmentPath,
                               vkr::BlendMode blendMode, std::uint64_t filesEpoch,
                               std::string& newFailure) {
    const Key key{vertexPath, fragmentPath, blendMode};
    if (const auto cached = cache_.find(key); cached != cache_.end())
        return cached->second;
    const auto failed = failures_.find(key);
    // Already looked at in this epoch, so not even the files are read.
    if (failed != failures_.end() && failed->second.checkedEpoch == filesEpoch)
        return VK_NULL_HANDLE;
    Sources sources = read(key);
    // The epoch moved on but the bytes are the same, and would fail again. Noting the epoch spares
    // further reads until it next changes. A missing file compares as absent, so its appearance
    // counts as a change.
    if (failed != failures_.end() && failed->second.sources == sources) {
        failed->second.checkedEpoch = filesEpoch;
        return VK_NULL_HANDLE;
    }
    try {
        return build(key, sources);
    } catch (const std::runtime_error& error) {
        newFailure = error.what();
        // Replaces any older record, whose sources differ from the ones that failed now. Build
        // took the sources by const reference, so they are still whole and can be moved.
        failures_.insert_or_assign(key, Failure{std::move(sources), filesEpoch});
        return VK_NULL_HANDLE;
    }
}

VkPipeline ShaderPool::createPipeline(const std::vector<std::uint8_t>& vertexSpirv,
                                      const std::vector<std::uint8_t>& fragmentSpirv,
                                      vkr::BlendMode blendMode) {
    // Vulkan needs the modules only while the pipeline is being created, so these guards destroy
    // them on return and on throw alike.
    ScopedModule vertex(device_);
    ScopedModule fragment(device_);
    if (!vertex.create(vertexSpirv, VK_SHADER_STAGE_VERTEX_BIT) ||
        !fragment.create(fragmentSpirv, VK_SHADER_STAGE_FRAGMENT_BIT))
        throw std::runtime_error("ShaderPool: failed to create shader module");
    const Vorel::PipelineTarget target{device_, renderPass_, layout_, samples_, {1, 1}};
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (Vorel::GraphicsPipelineFactory::create(target, vertex.get(), fragment.get(), blendMode,
                                               Vorel::StencilUse::TestOnly, pipeline) != VK_SUCCESS)
        throw std::runtime_error("ShaderPool: failed to create pipeline");
    return pipeline;
}

bool ShaderPool::getPathsForPipeline(VkPipeline pipeline, std::string& vertexPath,
                                     std::string& fragmentPath) const {
    vkr::BlendMode ignored;
    return getInfoForPipeline(pipeline, vertexPath, fragmentPath, ignored);
}

bool ShaderPool::getInfoForPipeline(VkPipeline pipeline, std::string& vertexPath,
                                    std::string& fragmentPath, vkr::BlendMode& blendMode) const {
    const Key* key = keyOf(pipeline);
    if (!key)
        return false;
    vertexPath = key->vertexPath;
    fragmentPath = key->fragmentPath;
    blendMode = key->blendMode;
    return true;
}

void ShaderPool::updateRenderPass(VkRenderPass renderPass) {
    // The old pipelines go first, as they were built for the previous render pass; later lookups
    // rebuild them against the new one.
    cleanup();
    renderPass_ = renderPass;
}

void ShaderPool::cleanup() {
    for (const auto& [key, pipeline] : cache_)
        vkDestroyPipeline(device_, pipeline, nullptr);
    cache_.clear();
    // Handles that kept a pipeline under the old number no longer match, so they must not draw
    // with the destroyed object.
    generation_ = nextPoolGeneration();
    // A new render pass (or device) may take what failed before.
    failures_.clear();
}

const ShaderPool::Key* ShaderPool::keyOf(VkPipeline pipeline) const {
    // A linear search, as the map is keyed the other way round. The returned key points into the
    // map and lasts until its entry is erased.
    for (const auto& [key, pooled] : cache_) {
        if (pooled == pipeline)
            return &key;
    }
    return nullptr;
}

ShaderPool::Sources ShaderPool::read(const Key& key) const {
    Sources sources;
    std::vector<std::uint8_t> bytes;
    if (assets_.get(bytes, key.vertexPath))
        sources.vertex = std::move(bytes);
    // A moved-from vector has unspecified contents, so it is emptied before being reused.
    bytes.clear();
    if (assets_.get(bytes, key.fragmentPath))
        sources.fragment = std::move(bytes);
    return sources;
}

VkPipeline ShaderPool::build(const Key& key, const Sources& sources) {
    // When both files are missing, the vertex path is the one reported.
    if (!sources.vertex)
        throw std::runtime_error("ShaderPool: cannot load vert: " + key.vertexPath);
    if (!sources.fragment)
        throw std::runtime_error("ShaderPool: cannot load frag: " + key.fragmentPath);
    const VkPipeline pipeline = createPipeline(*sources.vertex, *sources.fragment, key.blendMode);
    cache_.emplace(key, pipeline);
    // The key may have failed earlier and been built now by load or from changed files; its old
    // record would no longer be true.
    failures_.erase(key);
    return pipeline;
}

} // namespace vk
