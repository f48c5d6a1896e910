#pragma once

#include "scene/FlatShape.h"

#include <array>

namespace Vorel {

// A flat-coloured rectangle with circular corners, each with its own radius
// and arc resolution; filled, or a border of the inset's width.
class Box : public FlatShape {
public:
    // Corner resolutions beyond this add nothing visible; it keeps every box
    // within one mesh's index range.
    static constexpr int maxCornerResolution = 4096;

    Box(const AABB& rect, const std::array<float, 4>& radii, const std::array<int, 4>& resolutions,
        const glm::vec4& colour);
    Box(const AABB& rect, const float& radius, const int& resolution, const glm::vec4& colour);

    void prepare() override;

private:
    void build();
    static void appendOutline(vkr::Model& mesh, const std::array<Point, 4>& centres,
                              const std::array<float, 4>& radii,
                              const std::array<int, 4>& segments);
    static void appendFilledIndices(vkr::Model& mesh, const std::array<int, 4>& segments);
    void appendRing(vkr::Model& mesh, const std::array<Point, 4>& centres,
                    const std::array<float, 4>& radii, const std::array<int, 4>& segments) const;

    std::array<float, 4> radii_;
    std::array<int, 4> resolutions_;
};

} // namespace Vorel
