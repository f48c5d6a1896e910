/*
 * Forwards the draws, clip rectangles and masks of a pass to its renderer, and keeps no state
 * beyond the pointer to it. The draw overloads differ in carrying a tint or a custom shader, with
 * or without the two user parameters, and each calls the renderer with the same arguments. Meshes
 * and textures taken by value are moved along, so the reference the caller gave is handed on
 * without another copy.
 */
#include "renderer/DrawPass.h"

#include "renderer/VulkanRenderer.h"

#include <utility>

namespace Vorel {

void DrawPass::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
                    vk::TextureHandle texture, const glm::vec4& tint) {
    renderer_->draw(mvp, std::move(model), std::move(texture), tint);
}

void DrawPass::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
                    vk::TextureHandle texture, const vk::ShaderHandle& shader) {
    renderer_->draw(mvp, std::move(model), std::move(texture), shader);
}

void DrawPass::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
                    vk::TextureHandle texture, const glm::vec4& user0,
                    const glm::vec4& user1, const glm::vec4& tint) {
    renderer_->draw(mvp, std::move(model), std::move(texture), user0, user1, tint);
}

void DrawPass::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model> model,
                    vk::TextureHandle texture, const glm::vec4& user0,
                    const glm::vec4& user1, const vk::ShaderHandle& shader) {
    renderer_->draw(mvp, std::move(model), std::move(texture), user0, user1, shader);
}

DrawQueue::KeptDraw DrawPass::keepDraw(DrawTicket& ticket) {
    // The result refers to an entry and its origin instead of holding copies. DrawQueue keeps both
    // in vectors that may reallocate when another draw is queued, so the caller must fill the
    // place before queuing anything else.
    return renderer_->keep_draw(ticket);
}

void DrawPass::drawLit(const glm::mat4& mvp, const std::shared_ptr<vkr::Model>& model,
                       const std::array<vk::TextureHandle, 5>& textures, const glm::vec4& a,
                       const glm::vec4& b, const glm::vec4& c, const glm::vec4& d,
                       vkr::LightingPass pass, const vk::ShaderHandle* shader) {
    // The shader stays a pointer and is not tested here, so a null one reaches the renderer as it
    // is.
    renderer_->drawLit(mvp, model, textures, a, b, c, d, pass, shader);
}

void DrawPass::push_scissor(const AABB& bounds, const glm::mat4& transform) {
    renderer_->push_scissor(bounds, transform);
}

void DrawPass::pop_scissor() {
    renderer_->pop_scissor();
}

bool DrawPass::begin_alpha_mask_scope(const glm::mat4& mvp,
                                      const std::shared_ptr<vkr::Model>& shape,
                                      const vk::TextureHandle& texture, float alphaCutoff,
                                      const glm::vec4& tint) {
    return renderer_->begin_alpha_mask_scope(mvp, shape, texture, alphaCutoff, tint);
}

void DrawPass::end_alpha_mask_scope() {
    renderer_->end_alpha_mask_scope();
}

} // namespace Vorel
