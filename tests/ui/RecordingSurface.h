/*
 * Stands in for the renderer in UI tests by turning what a UI queues into lines of text.
 * RecordingSurface is both the surface the UI talks to and the draw target it hands out, so clips,
 * masks, offscreen passes and images land in one log in call order. LoggedRenderable writes its
 * own line to whichever log it was given; sharing the surface's log puts its draws in the same
 * sequence.
 */
#pragma once

#include "renderer/ScissorRect.h"
#include "renderer/Texture.h"
#include "scene/Renderable.h"
#include "ui/UiDrawSurface.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace UiTest {

// A renderable of a kind that draws itself as one line of the log: its
// label, the translation it is drawn at and the opacity handed to it.
class LoggedRenderable : public Vorel::Renderable {
public:
    // Keeps a reference to the log, which must outlive the renderable.
    LoggedRenderable(std::string label, std::vector<std::string>& log, Type type = Type::Box,
                     AABB content = AABB(Point(0, 0), Point(10, 10)))
        : Renderable(type)
        , label(std::move(label))
        , content(content)
        , log_(log) {}

    AABB getContentAlignmentBoundsAABB() const override { return content; }
    void render(Vorel::DrawTarget&, glm::mat4 parent) override {
        std::ostringstream line;
        // glm matrices are indexed by column, so column 3 holds the translation.
        line << label << " at " << parent[3][0] << "," << parent[3][1]
             << " o=" << getEffectiveOpacity();
        log_.push_back(line.str());
    }

    std::string label;
    AABB content;

private:
    std::vector<std::string>& log_;
};

// Records, one line each, what a UI queues: draws, clip rectangles (as the
// renderer would compute them), masks and offscreen passes.
class RecordingSurface : public Vorel::UiDrawSurface, public Vorel::DrawTarget {
public:
    Vorel::DrawTarget& drawTarget() override { return *this; }
    int bufferScale() const override { return scale; }
    void setFontRasterScale(float value) override { fontRasterScale = value; }
    // Each stored rectangle is already cut to the one below it, so comparing with the top alone
    // covers all the enclosing clips, and a pop brings back the outer clip unchanged. The logged
    // rectangle is the one after cutting.
    void pushScissor(const AABB& box, const glm::mat4& matrix) override {
        VkRect2D rect = Vorel::ScissorRect::cover(box, matrix, scale);
        if (!scissors_.empty()) {
            rect = Vorel::ScissorRect::intersect(rect, scissors_.back());
        }
        scissors_.push_back(rect);
        std::ostringstream line;
        line << "clip " << rect.offset.x << "," << rect.offset.y << " " << rect.extent.width << "x"
             << rect.extent.height;
        log.push_back(line.str());
    }
    void popScissor() override {
        // Needs a matching pushScissor, as popping an empty vector is undefined.
        scissors_.pop_back();
        log.push_back("unclip");
    }
    bool beginMask(const glm::mat4&, Vorel::Renderable& renderable, float threshold) override {
        std::ostringstream line;
        // The cast is to a reference, so a mask that is not a LoggedRenderable throws
        // std::bad_cast.
        line << "mask " << dynamic_cast<LoggedRenderable&>(renderable).label << " " << threshold;
        log.push_back(line.str() + (refuseMasks ? " refused" : ""));
        return !refuseMasks;
    }
    void endMask() override { log.push_back("unmask"); }
    bool canRenderOffscreen() const override { return offscreen; }
    bool beginOffscreen(const std::string& key, int width, int height) override {
        std::ostringstream line;
        line << "offscreen " << key << " " << width << "x" << height;
        log.push_back(line.str());
        // Every pass shares the one texture_, and only the key tells targets apart. The handle
        // carries the address of a member, so it must not be used once this surface is gone.
        target_ = vk::TextureHandle(
            std::make_shared<vk::TextureHandle::Entry>(vk::TextureHandle::Entry{key, &texture_}));
        return true;
    }
    vk::TextureHandle endOffscreen() override {
        log.push_back("onscreen");
        // Gives the handle of the latest beginOffscreen; a second begin before this call would
        // replace the first.
        return target_;
    }
    void releaseOffscreen(const std::string& key) override { log.push_back("release " + key); }

    glm::mat4 getLogicalToNDCTransform() const override { return glm::mat4(1.0f); }
    int getBufferScale() const override { return scale; }
    int getRenderWidth() const override { return 0; }
    int getRenderHeight() const override { return 0; }
    vk::Texture* getDefaultTexture() override { return &texture_; }
    // Only the composite image arrives here: the logged renderables log themselves.
    void draw(Vorel::DrawCall&& call) override {
        // Vertex 2 is printed as a size, which it is when the image starts at the origin and that
        // vertex is the far corner. A model with fewer than three vertices throws here.
        const vkr::Vertex& corner = call.model->vertices.at(2);
        std::ostringstream line;
        line << "image " << call.texture.key() << " " << corner.x << "x" << corner.y
             << " a=" << corner.a;
        log.push_back(line.str());
        // Moved only after the line is written, since corner refers into the call's model.
        images.push_back(std::move(call));
    }

    std::vector<std::string> log;
    std::vector<Vorel::DrawCall> images;
    int scale = 1;
    float fontRasterScale = 0.0f;
    bool offscreen = true;
    // Makes beginMask answer false, to test what a UI does without its mask; the attempt is still
    // logged, with "refused" at the end.
    bool refuseMasks = false;

private:
    std::vector<VkRect2D> scissors_;
    vk::Texture texture_{VK_NULL_HANDLE, 1, 1};
    vk::TextureHandle target_;
};

} // namespace UiTest
