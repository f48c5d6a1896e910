#pragma once

#include "scene/DrawTarget.h"

#include <cstdint>
#include <vector>

namespace Vorel::test {

// A texture without a device (the kind that names a descriptor set owned
// elsewhere) and a handle that resolves to it.
class FakeTexture {
public:
    FakeTexture(int width, int height, std::uint64_t version = 0)
        : texture_(VK_NULL_HANDLE, width, height)
        , handle_(std::make_shared<vk::TextureHandle::Entry>(
              vk::TextureHandle::Entry{"test/texture", &texture_})) {
        texture_.versionCounter = version;
    }
    vk::TextureHandle handle() const { return handle_; }
    vk::Texture* get() { return &texture_; }
    void resize(int width, int height) {
        texture_.width = width;
        texture_.height = height;
    }

private:
    vk::Texture texture_;
    vk::TextureHandle handle_;
};

// Records the draws queued on it, like a renderer between two frames.
class FakeDrawTarget : public DrawTarget {
public:
    glm::mat4 getLogicalToNDCTransform() const override { return glm::mat4(1.0f); }
    int getBufferScale() const override { return bufferScale; }
    int getRenderWidth() const override { return renderWidth; }
    int getRenderHeight() const override { return renderHeight; }
    vk::Texture* getDefaultTexture() override { return defaultTexture; }
    void draw(DrawCall&& call) override { draws.push_back(std::move(call)); }
    vk::TextureHandle getFlatNormalTexture() override { return flatNormal; }
    void drawLit(LitDrawCall call) override { litDraws.push_back(std::move(call)); }

    int bufferScale = 1;
    int renderWidth = 800;
    int renderHeight = 600;
    vk::Texture* defaultTexture = nullptr;
    std::vector<DrawCall> draws;
    vk::TextureHandle flatNormal;
    std::vector<LitDrawCall> litDraws;
};

} // namespace Vorel::test
