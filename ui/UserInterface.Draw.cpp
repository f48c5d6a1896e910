/*
 * Draws the enabled elements recursively, handing a matrix and an opacity down from parent to
 * child. drawElement wraps an element and its subtree in a scissor where needed;
 * drawWithRenderable draws its content and chooses how the children follow: plainly, under a mask,
 * or as a composite. A composite renders the children at full opacity into an offscreen image and
 * shows that image as one quad, so the group fades as a whole. The keys of composites drawn are
 * kept for one more frame, so that images no longer used can be released.
 */
#include "ui/UserInterface.h"

#include "app/Debug.h"
#include "ui/ContentPlacement.h"
#include "ui/DebugLine.h"
#include "ui/RendererUiSurface.h"
#include "ui/TreeWalk.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

namespace Vorel {

namespace {

// The largest offscreen side tried; the texture pool refuses what the
// device cannot hold.
constexpr double largestOffscreenSide = 32768.0;

glm::mat4 translation(Point offset) {
    return glm::translate(glm::mat4(1.0f), glm::vec3(offset.x, offset.y, 0.0f));
}

// Logical pixels of a whole-canvas offscreen side; 0 when it cannot be one.
int offscreenSide(float canvas, float scale) {
    // Rounded up so that the image covers the last partial pixel: a canvas side of 1921 at scale
    // 0.5 gives 961.
    const double side = std::ceil(static_cast<double>(canvas) * static_cast<double>(scale));
    // The negated test also rejects NaN, which would otherwise reach the cast.
    if (!(side <= largestOffscreenSide)) {
        return 0;
    }
    return std::max(1, static_cast<int>(side));
}

// The quad that shows a composite's image over the window: white at the
// opacity, which the pipeline premultiplies like every vertex colour.
void updateCompositeQuad(UiElement& element, int width, int height, float opacity) {
    if (!element.compositeQuad) {
        element.compositeQuad = std::make_shared<vkr::Model>();
    }
    vkr::Model& quad = *element.compositeQuad;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Geometry is rebuilt only when the size changes; the colours below are rewritten on each
    // call, as the opacity may change while the size does not.
    if (element.compositeQuadSize != std::array<float, 2>{w, h}) {
        quad.vertices.assign(4, vkr::Vertex{});
        // Each row is x, y, u, v, so the whole image spans the whole quad.
        const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
        for (size_t i = 0; i < 4; ++i) {
            vkr::Vertex& vertex = quad.vertices[i];
            vertex.x = corners[i][0];
            vertex.y = corners[i][1];
            vertex.u = corners[i][2];
            vertex.v = corners[i][3];
        }
        // Two triangles that share the diagonal between corners 1 and 3.
        quad.indices = {0, 1, 3, 3, 1, 2};
        quad.indexCacheInvalid = true;
        quad.cacheDestroy = true;
        element.compositeQuadSize = {w, h};
    }
    for (vkr::Vertex& vertex : quad.vertices) {
        vertex.r = vertex.g = vertex.b = 1.0f;
        vertex.a = opacity;
    }
    quad.cacheInvalid = true;
}

void logSpriteDraw(const UiElement& element, const AABB& content, const glm::mat4& parent,
                   Point t) {
    debugLine(Debug::Channel::UiDraw, [&](std::ostream& out) {
        const AABB& b = element.bounds;
        out << "[ui-draw] name='" << element.name << "' boundsMin=(" << b.min.x << "," << b.min.y
            << ") boundsMax=(" << b.max.x << "," << b.max.y << ") contentMin=(" << content.min.x
            << "," << content.min.y << ") parentT=(" << parent[3][0] << "," << parent[3][1]
            << ") placementT=(" << t.x << "," << t.y << ")";
    });
}

void logCompositeFallback(const UiElement& element, const char* why) {
    debugLine(Debug::Channel::Ui, [&](std::ostream& out) {
        out << "[ui] opacityMode=composite fallback->propagate (" << why << ") id=" << element.id;
    });
}

} // namespace

// Uses the prebuilt tree order and falls back to the element's child ids when that reports false.
// The action is passed without forwarding, because the second call may still need it.
template <typename Action>
void UserInterface::forEnabledChildren(Element& element, Action&& action) {
    if (!treeOrder.forEnabledChildren(element, action)) {
        forEnabled(*this, element.children, action);
    }
}

void UserInterface::drawPrepared(VulkanRenderer& renderer) {
    RendererUiSurface surface(renderer);
    drawPrepared(surface);
}

void UserInterface::drawPrepared(UiDrawSurface& surface) {
    // Fonts are rasterised for the final pixel size: buffer scale 2 with a UI scale of 1.5 gives
    // 3. A buffer scale below 1 counts as 1.
    surface.setFontRasterScale(static_cast<float>(std::max(surface.bufferScale(), 1)) * uiScale);
    const glm::mat4 root = uiScale == 1.0f
                               ? glm::mat4(1.0f)
                               : glm::scale(glm::mat4(1.0f), glm::vec3(uiScale, uiScale, 1.0f));
    // Built before the walk, so that every element drawn finds its children
    // in it.
    treeOrder.of(*this);
    forEnabled(*this, roots,
               [&](Element& element) { drawElement(element, surface, root, 1.0f, true); });
    // Has to wait until the walk has recorded all composites of this frame.
    releaseUnusedComposites(surface);
}

// Releases images drawn last frame but not in this one: after a frame with A and B, a frame with
// only A releases B. The swap then makes this frame's list the reference for the next.
void UserInterface::releaseUnusedComposites(UiDrawSurface& surface) {
    for (const std::string& key : compositesDrawnBefore) {
        if (std::find(compositesDrawn.begin(), compositesDrawn.end(), key) ==
            compositesDrawn.end()) {
            surface.releaseOffscreen(key);
        }
    }
    compositesDrawnBefore.swap(compositesDrawn);
    compositesDrawn.clear();
}

// The scissor uses the parent's matrix, because bounds are in canvas coordinates, and it stays on
// for the subtree. Scrolling implies clipping, since scrolled children may lie outside the bounds.
// Each push needs its pop, or later siblings would be clipped too.
void UserInterface::drawElement(Element& element, UiDrawSurface& surface, const glm::mat4& parent,
                                float opacity, bool compositeAllowed) {
    const bool clipped = element.clipToBounds || element.scrollEnabled;
    if (clipped) {
        surface.pushScissor(element.bounds, parent);
    }
    if (Renderable* const renderable = element.renderable.get()) {
        drawWithRenderable(element, *renderable, surface, parent, opacity, compositeAllowed);
    } else {
        drawChildren(element, surface, parent, opacity, compositeAllowed);
    }
    if (clipped) {
        surface.popScissor();
    }
}

// Leaves out the children and does not set the inherited opacity, so the renderable keeps the one
// it was last given.
void UserInterface::drawElementSelfOnly(Element& element, UiDrawSurface& surface,
                                        const glm::mat4& parent) {
    const bool clipped = element.clipToBounds || element.scrollEnabled;
    if (clipped) {
        surface.pushScissor(element.bounds, parent);
    }
    Renderable* const renderable = element.renderable.get();
    if (renderable && renderable->getType() != Renderable::Type::None) {
        const Point t =
            ContentPlacement::contentPosition(element, renderable->getContentAlignmentBoundsAABB());
        renderable->render(surface.drawTarget(), parent * translation(t));
    }
    if (clipped) {
        surface.popScissor();
    }
}

void UserInterface::drawWithRenderable(Element& element, Renderable& renderable,
                                       UiDrawSurface& surface, const glm::mat4& parent,
                                       float opacity, bool compositeAllowed) {
    renderable.setInheritedOpacity(opacity);
    const AABB content = renderable.getContentAlignmentBoundsAABB();
    // Subtracting the content's minimum puts its corner, not its origin, at the wanted position:
    // content starting at (5,5) and placed at (100,50) moves by (95,45).
    const Point t = ContentPlacement::contentPosition(element, content) - content.min;
    const glm::mat4 placed = parent * translation(t);
    const bool drawable = renderable.getType() != Renderable::Type::None;
    if (drawable) {
        if (renderable.getType() == Renderable::Type::Sprite) {
            logSpriteDraw(element, content, parent, t);
        }
        renderable.render(surface.drawTarget(), placed);
    }
    if (element.children.empty() && !(element.clipToMask && drawable)) {
        // Nothing below to place: most elements are leaves.
        return;
    }
    // Children follow the element's animation around its placed content, not
    // its own transform: they are laid out in canvas coordinates already.
    const glm::mat4 childMatrix =
        element.inheritAnimation
            ? placed * renderable.getAnimationTransform() * translation(Point() - t)
            : parent;
    const float childOpacity = opacity * animationOpacityFactor(renderable);
    // False inside another composite, so offscreen images never nest; such an element passes its
    // opacity on to its children instead.
    const bool composite = compositeAllowed && element.opacityMode == 1;
    // A mask takes precedence over compositing, which is then only logged as a fallback.
    if (element.clipToMask && drawable) {
        if (composite) {
            logCompositeFallback(element, "clipToMask enabled");
        }
        const glm::mat4 maskMatrix = surface.drawTarget().getLogicalToNDCTransform() *
                                     renderable.getLogicalTransform(placed);
        const bool masked =
            surface.beginMask(maskMatrix, renderable, element.clipMaskAlphaThreshold);
        // The children are drawn even when the mask could not begin, only without it; endMask must
        // match a successful beginMask.
        drawChildren(element, surface, childMatrix, childOpacity, compositeAllowed);
        if (masked) {
            surface.endMask();
        }
        return;
    }
    if (composite && !element.children.empty() && element.owner) {
        if (!surface.canRenderOffscreen()) {
            logCompositeFallback(element, "no texture pool");
        } else if (drawComposite(element, surface, childMatrix,
                                 std::clamp(childOpacity, 0.0f, 1.0f))) {
            return;
        }
    }
    // Also the fallback after a failed composite. drawComposite returns false only before it draws
    // a child, so nothing appears twice.
    drawChildren(element, surface, childMatrix, childOpacity, compositeAllowed);
}

void UserInterface::drawChildren(Element& element, UiDrawSurface& surface, const glm::mat4& matrix,
                                 float opacity, bool compositeAllowed) {
    forEnabledChildren(element, [&](Element& child) {
        drawElement(child, surface, matrix, opacity, compositeAllowed);
    });
}

// Returns true once the offscreen pass has begun, even if no image comes out of it, and false when
// the caller must draw the children itself.
bool UserInterface::drawComposite(Element& element, UiDrawSurface& surface,
                                  const glm::mat4& childMatrix, float opacity) {
    // Built once from the id and then kept, so the same key recurs each frame and the release
    // check can match it.
    if (element.compositeKey.empty()) {
        element.compositeKey = "ui.composite." + std::to_string(element.id);
    }
    // These sizes are logical and already contain the UI scale; the buffer scale is applied only
    // to the image. Canvas 1920 at UI scale 1.5 gives a quad of 2880 and, at buffer scale 2, an
    // image of 5760.
    const int width = offscreenSide(canvasSize.x, uiScale);
    const int height = offscreenSide(canvasSize.y, uiScale);
    const int scale = std::max(1, surface.bufferScale());
    if (width == 0 || height == 0 ||
        !surface.beginOffscreen(element.compositeKey, width * scale, height * scale)) {
        return false;
    }
    compositesDrawn.push_back(element.compositeKey);
    forEnabledChildren(element, [&](Element& child) {
        // Prepared again from opacity 1, because the group's opacity belongs to the quad alone;
        // applied in both places, 0.5 would show as 0.25.
        prepareElement(child, time, 1.0f);
        drawElement(child, surface, childMatrix, 1.0f, false);
    });
    const vk::TextureHandle image = surface.endOffscreen();
    updateCompositeQuad(element, width, height, opacity);
    if (image) {
        DrawCall call;
        // No UI scale here: the quad's corners already include it.
        call.transform = surface.drawTarget().getLogicalToNDCTransform();
        call.model = element.compositeQuad;
        call.texture = image;
        surface.drawTarget().draw(std::move(call));
    }
    return true;
}

} // namespace Vorel
