#pragma once

#include "scene/DrawTarget.h"

#include <cstdint>
#include <vector>

namespace Vorel::test {

class FakeTexture : public SceneTexture {
public:
    FakeTexture(float width, float height, std::uint64_t version = 0)
        : size_(width, height)
        , version_(version) {}
    Point getSize() const override { return size_; }
    std::uint64_t getVersion() const override { return version_; }
    void resize(float width, float height) { size_ = Point(width, height); }

private:
    Point size_;
    std::uint64_t version_;
};

// Records the draws queued on it, like a renderer between two frames.
class FakeDrawTarget : public DrawTarget {
public:
    glm::mat4 getLogicalToNDCTransform() const override { return glm::mat4(1.0f); }
    int getBufferScale() const override { return bufferScale; }
    int getRenderWidth() const override { return renderWidth; }
    int getRenderHeight() const override { return renderHeight; }
    SceneTexture* getDefaultTexture() override { return defaultTexture; }
    void draw(DrawCall call) override { draws.push_back(std::move(call)); }

    int bufferScale = 1;
    int renderWidth = 800;
    int renderHeight = 600;
    SceneTexture* defaultTexture = nullptr;
    std::vector<DrawCall> draws;
};

} // namespace Vorel::test
