#pragma once

#include "scene/DrawTarget.h"

namespace Vorel {

class DrawPass;

// Draws renderables into a draw pass of a window's renderer: every call is
// queued with its shader key, which the renderer resolves to a pipeline
// when it draws.
class RendererDrawTarget : public DrawTarget {
public:
    explicit RendererDrawTarget(DrawPass& pass) : pass_(pass) {}

    glm::mat4 getLogicalToNDCTransform() const override;
    int getBufferScale() const override;
    int getRenderWidth() const override;
    int getRenderHeight() const override;
    vk::Texture* getDefaultTexture() override;
    void draw(DrawCall&& call) override;
    std::optional<DrawQueue::KeptDraw> keepDraw(DrawTicket& ticket) override;
    vk::TextureHandle getFlatNormalTexture() override;
    void drawLit(LitDrawCall call) override;
    void submitParticleEmitter(const ParticleEmitterSubmission& submission) override;

private:
    DrawPass& pass_;
};

} // namespace Vorel
