#pragma once

#include "scene/PolylineGeometry.h"
#include "scene/Renderable.h"

#include <mutex>
#include <optional>
#include <vector>

namespace Vorel {

// A line through points, drawn as a triangle strip with a default width and
// colour and optional per-point widths and colours. The strip depends on the
// matrices it is drawn with, so it is built in render and published through
// the mesh hand-off; a frame whose geometry key is unchanged reuses the last
// build. Its draws carry the opacity, unless a shader of its own draws it:
// then an opacity change alone only recolours it. Settings may be written
// from any thread; the polyline's mutex guards them.
class Polyline : public Renderable {
public:
    enum class WidthSpace : std::int32_t { Local = 0, Screen = 1 };

    struct PointStyle {
        Point position;
        // 1 marks a world point: relative to the world origin, in the parent's coordinates.
        std::int32_t space = 0;
        std::optional<float> width;
        std::optional<glm::vec4> colour;
    };

    struct GeometryKey {
        std::uint64_t settingsVersion = 0;
        WidthSpace widthSpace = WidthSpace::Local;
        glm::mat4 parent{1.0f};
        glm::mat4 local{1.0f};
        glm::mat4 projection{1.0f};
        std::int32_t viewportWidth = 0;
        std::int32_t viewportHeight = 0;
    };

    struct StateHeader {
        WidthSpace widthSpace = WidthSpace::Local;
        std::uint64_t settingsVersion = 0;
        bool hasWorldPoints = false;
    };

    struct Snapshot {
        std::vector<PointStyle> points;
        Point worldOrigin;
        float width = 0.0f;
        glm::vec4 colour{1.0f};
        StateHeader header;
    };

    // More points would overflow the 16-bit indices of the strip.
    static constexpr std::size_t maxPoints = 32768;

    Polyline(float width, const glm::vec4& colour, WidthSpace widthSpace);

    void setPoints(std::vector<PointStyle> points);
    void setWorldOrigin(const Point& origin);
    void setWidth(float width);
    void setColour(const glm::vec4& colour);
    void setWidthSpace(WidthSpace widthSpace);
    float getWidth() const;
    glm::vec4 getColour() const;
    WidthSpace getWidthSpace() const;
    Snapshot snapshot() const;
    StateHeader stateHeader() const;

    static bool matrixEqual(const glm::mat4& a, const glm::mat4& b);
    static bool geometryKeyEqual(const GeometryKey& a, const GeometryKey& b);

    std::uint64_t getContentVersion() const override;
    AABB getLocalBoundsAABB() const override;
    AABB getGlobalBoundsAABB() const override;
    void prepare() override;
    // White times the opacity: the vertices carry the colours.
    std::optional<glm::vec4> uniformColour() const override;
    void render(DrawTarget& target, glm::mat4 parent) override;
    void render(DrawTarget& target, glm::mat4 parent, glm::mat4 projection) override;
    void updateGeometry(DrawTarget& target, const glm::mat4& parent, const glm::mat4& projection);

private:
    GeometryKey keyFor(const StateHeader& header, const glm::mat4& parent, const glm::mat4& local,
                       const glm::mat4& projection, int width, int height) const;
    bool rebuild(const StateHeader& header, const GeometryKey& key, const glm::mat4& parent,
                 const glm::mat4& local, const glm::mat4& projection);
    bool publishStaged();

    mutable std::mutex mutex_;
    std::vector<PointStyle> points_;
    Point worldOrigin_;
    float width_;
    glm::vec4 colour_;
    WidthSpace widthSpace_;
    bool hasWorldPoints_ = false;
    AABB pointBounds_;
    std::uint64_t settingsVersion_ = 1;
    std::uint64_t publishCounter_ = 0;

    // Build state, used by updateGeometry on the process thread only.
    std::optional<GeometryKey> builtKey_;
    std::optional<GeometryKey> stagedKey_;
    std::optional<GeometryKey> publishedKey_;
    std::vector<vkr::Vertex> baseVertices_;
    std::vector<std::uint16_t> baseIndices_;
    std::vector<vkr::Vertex> stagedVertices_;
    float publishedOpacity_ = -1.0f;
    float stagedOpacity_ = -1.0f;
};

} // namespace Vorel
