#pragma once

#include "scene/Renderable.h"

#include <glm/vec2.hpp>

#include <vector>

namespace Vorel {

// A grid of equally sized cells, each showing one tile of the tile sheet
// (the texture, read row by row) or nothing; one mesh of textured quads.
class TileMap : public Renderable {
public:
    TileMap();

    void setMapShape(const glm::vec2& shape);
    void setTileSize(const glm::vec2& size);
    void setTileTextureSize(const glm::vec2& size);
    // Cells in row-major order; 0 is empty, n shows tile n - 1.
    void setMapData(const std::vector<std::uint16_t>& tiles);
    const std::vector<std::uint16_t>& getMapData() const { return tiles_; }
    // Cell coordinates are truncated towards zero; cells outside the map read 0.
    std::uint16_t getTile(const Point& cell) const;
    // Writes are ignored outside the map.
    void setTile(const Point& cell, std::uint16_t value);
    // The cell under a point given in the parent's coordinates (floored, not clamped).
    Point getTileCoord(const Point& point) const;

    void prepare() override;
    void rebuildMesh();
    AABB getLocalBoundsAABB() const override;
    AABB getGlobalBoundsAABB() const override;
    std::uint64_t getContentVersion() const override;

private:
    // The index of a cell inside the map and the tiles vector.
    std::optional<std::size_t> cellIndex(const Point& cell) const;
    void changed();

    glm::vec2 shape_{0.0f};
    glm::vec2 tileSize_{0.0f};
    glm::vec2 tileTextureSize_{0.0f};
    std::vector<std::uint16_t> tiles_;
    bool rebuildNeeded_ = true;
    std::uint64_t version_ = 1;
};

} // namespace Vorel
