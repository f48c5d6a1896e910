#pragma once

#include "scene/FlatShape.h"

namespace Vorel {

// The ellipse inscribed in a rectangle: a disc, a sector between the start
// and end angles, or a band of the inset's width. The resolution counts the
// segments of a full turn; partial arcs use proportionally fewer.
class Circle : public FlatShape {
public:
    // Beyond this no segment is visible; it keeps every circle within one
    // mesh's index range.
    static constexpr int maxResolution = 16384;

    Circle(const AABB& rect, const glm::vec4& colour, int resolution);

    void setStart(const Angle& angle);
    void setEnd(const Angle& angle);
    void setStartDegrees(float degrees);
    void setEndDegrees(float degrees);
    // Raised to 3, bounded by maxResolution.
    void setResolution(int resolution);
    const Angle& getStart() const { return start_; }
    const Angle& getEnd() const { return end_; }
    int getResolution() const { return resolution_; }

    void prepare() override;
    void applyAnimationDerived(const KeyFrame& key) override;

private:
    struct BuiltSettings {
        AABB rect;
        float inset = -1.0f;
        float start = -1.0f;
        float end = -2.0f;
        int resolution = -1;
    };

    void rebuildIfNeeded(bool force);
    bool matchesBuilt(float start, float end) const;

    Angle start_;
    Angle end_{0, Angle::fullTurn};
    int resolution_;
    BuiltSettings built_;
};

} // namespace Vorel
