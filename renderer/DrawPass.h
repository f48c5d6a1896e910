#pragma once

#include "app/AABB.h"
#include "renderer/DrawQueue.h"
#include "renderer/Model.h"
#include "renderer/SceneLighting.h"
#include "renderer/ShaderHandle.h"
#include "renderer/TextureHandle.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>

namespace Vorel {

class VulkanRenderer;

// The draws of one frame being queued on a window's renderer. Only
// VulkanRenderer::begin_draw_pass makes one, and beginning drops whatever an
// earlier pass queued that no frame recorded, so a frame that failed is
// never drawn again under the next one. Every draw, clip rectangle and mask
// goes through a pass. Process thread only; it must not outlive its renderer.
class DrawPass {
public:
    DrawPass(DrawPass&&) noexcept = default;
    DrawPass& operator=(DrawPass&&) noexcept = default;
    DrawPass(const DrawPass&) = delete;
    DrawPass& operator=(const DrawPass&) = delete;

    VulkanRenderer& renderer() const { return *renderer_; }

    // Queues the mesh (kept alive until the draw is recorded) with the
    // texture, optionally the two user parameters and a custom shader;
    // nothing for a null mesh. Without a custom shader the tint multiplies
    // the vertex colours.
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
              vk::TextureHandle texture, const glm::vec4& tint = glm::vec4(1.0f));
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
              vk::TextureHandle texture, const vk::ShaderHandle& shader);
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
              vk::TextureHandle texture, const glm::vec4& user0, const glm::vec4& user1,
              const glm::vec4& tint = glm::vec4(1.0f));
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
              vk::TextureHandle texture, const glm::vec4& user0, const glm::vec4& user1,
              const vk::ShaderHandle& shader);
    // The next place of the pass for a draw through the main pipeline
    // without parameters, which the caller fills: its mesh (kept alive until
    // the draw is recorded), texture, tint and matrix. When the ticket's
    // draw of the pass before is still there (`reused`), only what changed
    // needs writing.
    DrawQueue::KeptDraw keepDraw(DrawTicket& ticket);
    // One pass of a lit draw (see VulkanRenderer::drawLit).
    void drawLit(const glm::mat4& mvp, const std::shared_ptr<vkr::Model>& model,
                 const std::array<vk::TextureHandle, 5>& textures, const glm::vec4& a,
                 const glm::vec4& b, const glm::vec4& c, const glm::vec4& d,
                 vkr::LightingPass pass, const vk::ShaderHandle* shader);
    // Clip rectangles and alpha masks, as the renderer's of the same names.
    void push_scissor(const AABB& bounds, const glm::mat4& transform);
    void pop_scissor();
    bool begin_alpha_mask_scope(const glm::mat4& mvp, const std::shared_ptr<vkr::Model>& shape,
                                const vk::TextureHandle& texture, float alphaCutoff,
                                const glm::vec4& tint = glm::vec4(1.0f));
    void end_alpha_mask_scope();

private:
    friend class VulkanRenderer;
    explicit DrawPass(VulkanRenderer& renderer)
        : renderer_(&renderer) {}

    VulkanRenderer* renderer_;
};

} // namespace Vorel
