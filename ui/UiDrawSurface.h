#pragma once

#include "app/AABB.h"
#include "renderer/TextureHandle.h"
#include "scene/DrawTarget.h"

#include <glm/mat4x4.hpp>
#include <string>

namespace Vorel {

class Renderable;

// What drawing a UI tree needs of a window's renderer besides a place to
// queue renderables: clip rectangles, alpha masks and offscreen passes.
class UiDrawSurface {
public:
    virtual ~UiDrawSurface() = default;

    virtual DrawTarget& drawTarget() = 0;
    virtual int bufferScale() const = 0;
    virtual void setFontRasterScale(float scale) = 0;

    // Clips what is queued until the pop to the pixels covering `box` under
    // `matrix`, within the enclosing rectangle.
    virtual void pushScissor(const AABB& box, const glm::mat4& matrix) = 0;
    virtual void popScissor() = 0;

    // Opens a mask of the renderable's current mesh drawn with `mvp`:
    // what is queued until the end shows only where its alpha exceeds the
    // threshold. False (nothing opened) when refused.
    virtual bool beginMask(const glm::mat4& mvp, Renderable& renderable, float threshold) = 0;
    virtual void endMask() = 0;

    // Whether offscreen passes are possible at all.
    virtual bool canRenderOffscreen() const = 0;
    // Makes the render target of the key and pixel size, sets the queued
    // draws aside and keeps the logical-to-NDC transform as it is now; what
    // is queued until endOffscreen is drawn into the target. False, with
    // nothing changed, when no target could be made.
    virtual bool beginOffscreen(const std::string& key, int width, int height) = 0;
    // Draws the offscreen queue into the target, cleared to transparent, and
    // brings back the draws set aside. The target, empty when drawing failed.
    virtual vk::TextureHandle endOffscreen() = 0;
    // Lets go of the render target of the key, which no element draws into
    // any more; an absent key is ignored.
    virtual void releaseOffscreen(const std::string& key) = 0;
};

} // namespace Vorel
