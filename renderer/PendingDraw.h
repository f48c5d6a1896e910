#pragma once

#include "renderer/Model.h"
#include "renderer/TextureHandle.h"

#include <vulkan/vulkan_core.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace Vorel {

// Which pipeline a queued draw uses. The built-in ones are looked up in the
// committed generation when the draw is recorded, so that a draw queued while
// presentation was suspended (no generation committed) still finds them.
enum class PipelineKind : std::int32_t { Own = 0, MaskIncrement = 1, MaskDecrement = 2, Main = 3 };

// What a few draws push or bind besides their matrix and texture: the user
// parameters, lit draws' extra textures and values. Kept apart from the
// draws, so that the many draws without them stay small.
struct DrawParameters {
    glm::vec4 user0{0.0f};
    glm::vec4 user1{0.0f};
    // Sets 1 to 4; see the recording for what an empty one binds.
    std::array<vk::TextureHandle, 4> extraTextures{};
    // Lit draws: sets 2 to 4 bind the default texture where none is named.
    bool extraTexturesDefault = false;
    glm::vec4 extraParam{0.0f};
    // x, y, z go to the shaders after the frame time.
    glm::vec4 timeParams{0.0f};
};

// One queued draw, captured when it was queued and replayed by the next
// recording. Queued draws never outlive the render pass or the device they
// were queued for: the queue is emptied when either changes.
struct PendingDraw {
    static constexpr std::uint32_t noParameters = UINT32_MAX;

    PendingDraw() = default;
    // A draw of the mesh, which it keeps alive, without parameters; without
    // a clip rectangle it covers the whole target.
    PendingDraw(const glm::mat4& mvp, const glm::vec4& tint, std::shared_ptr<vkr::Model>&& mesh,
                vk::TextureHandle&& texture, VkPipeline pipeline, PipelineKind pipelineKind,
                std::uint32_t stencilReference, const VkRect2D* clip)
        : mvp(mvp)
        , tint(tint)
        , model(mesh.get())
        , texture(std::move(texture))
        , pipeline(pipeline)
        , pipelineKind(pipelineKind)
        , stencilReference(stencilReference)
        , hasScissor(clip != nullptr)
        , scissor(clip ? *clip : VkRect2D{})
        , modelOwner(std::move(mesh)) {}

    glm::mat4 mvp{1.0f};
    // Multiplies the mesh's vertex colours in the built-in pipelines (custom
    // ones read the vertex colours alone).
    glm::vec4 tint{1.0f};
    // Not owned; null draws nothing.
    vkr::Model* model = nullptr;
    // Set 0; a handle that resolves to nothing: the renderer's default texture.
    vk::TextureHandle texture;
    // The pipeline of kind Own; null keeps the one bound before.
    VkPipeline pipeline = VK_NULL_HANDLE;
    PipelineKind pipelineKind = PipelineKind::Own;
    // The mask depth the draw is visible at.
    std::uint32_t stencilReference = 0;
    // The draw's parameters in its queue (DrawQueue::parametersOf), or none:
    // the frame's user parameters and no extra textures.
    std::uint32_t parameters = noParameters;
    // Without a clip rectangle the draw covers the whole target.
    bool hasScissor = false;
    VkRect2D scissor{};
    // Keeps a shared mesh alive until the queue is emptied.
    std::shared_ptr<vkr::Model> modelOwner;
};

} // namespace Vorel
