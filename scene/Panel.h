#pragma once

#include "scene/FramedRenderable.h"

#include <array>

namespace Vorel {

// A textured box showing one frame of its texture: stretched over the box,
// nine-sliced (corners keep their pixel size) or covering the box inside
// four insets.
class Panel : public FramedRenderable {
public:
    enum class Type : std::int32_t { None = 0, Stretched = 1, Sliced = 2, Cover = 3 };

    explicit Panel(Type type);

    // Top, right, bottom, left; a change rebuilds before returning.
    void setEdge(const unsigned& top, const unsigned& right, const unsigned& bottom,
                 const unsigned& left);
    Type getPanelType() const { return type_; }
    const Point& getTextureSize() const { return textureSize_; }

    void prepare() override;
    void onElementBoundsChanged(const AABB& bounds) override;
    AABB getLocalBoundsAABB() const override;
    AABB getGlobalBoundsAABB() const override;

private:
    enum Edge { Top, Right, Bottom, Left };

    Point textureSizeOrOne() const;
    void ensureFrame();
    // Reads the texture size and sizes the mesh for the builder, which
    // rewrites every vertex and appends the indices.
    vkr::Model& beginMesh(std::size_t vertices, std::size_t indices);
    void finishMesh(vkr::Model& mesh) const;
    void prepareStretched();
    void prepareSliced();
    void prepareCover();

    Type type_;
    std::array<unsigned, 4> edges_{};
    Point textureSize_{1.0f, 1.0f};
};

} // namespace Vorel
