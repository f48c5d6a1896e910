#pragma once

#include "scene/FramedRenderable.h"

namespace Vorel {

// A textured quad showing one frame of its texture at a time; flip-book
// animation changes the frame index.
class Sprite : public FramedRenderable {
public:
    Sprite();

    // The current frame's colour and texture rectangle; white and the zero
    // box without frames.
    const glm::vec4& getColor() const;
    const AABB& getTextureRect() const;
    // Cleared once something sets the origin itself.
    void setOriginFollowsFrame(bool follows) { originFollowsFrame_ = follows; }
    const Point& getTextureSize() const { return textureSize_; }

    void prepare() override;
    void onTextureChanged() override;
    AABB getLocalBoundsAABB() const override;
    AABB getGlobalBoundsAABB() const override;

private:
    Point textureSize_;
    bool originFollowsFrame_ = true;
};

} // namespace Vorel
