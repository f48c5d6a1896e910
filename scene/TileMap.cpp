/*
 * Turns a grid of tile numbers into one mesh of textured quads and answers which cell or tile lies
 * where. Setters store their value, raise the version and mark the mesh stale; prepare later
 * rebuilds it in one go, once a texture is there to give the sheet size for the texture
 * coordinates. Access to single cells goes through one check against both the shape and the length
 * of the tile vector, because nothing forces the two to agree. The shape is kept as floats and
 * truncated to whole counts wherever cells are indexed.
 */
#include "scene/TileMap.h"

#include "scene/MeshBuilding.h"

#include <cmath>

namespace Vorel {

namespace {

// Counts beyond any mesh's reach are as unusable as negative ones.
std::int64_t truncatedCount(float value) {
    // Written as a negation so that NaN also counts as 0; a plain `value <= 0` would let it
    // through to the cast, which is undefined for NaN. 3.7 gives 3, 0.5 gives 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    // The cap keeps infinity and huge values away from the cast, and lets the product of two
    // counts, at most 1e18, fit in 64 bits.
    return value < 1.0e9f ? static_cast<std::int64_t>(value) : std::int64_t{1000000000};
}

} // namespace

TileMap::TileMap()
    : Renderable(Type::TileMap) {}

void TileMap::changed() {
    ++version_;
    rebuildNeeded_ = true;
}

void TileMap::setMapShape(const glm::vec2& shape) {
    shape_ = shape;
    changed();
}

void TileMap::setTileSize(const glm::vec2& size) {
    tileSize_ = size;
    changed();
}

void TileMap::setTileTextureSize(const glm::vec2& size) {
    tileTextureSize_ = size;
    changed();
}

// The length is not compared with the shape: cells past the end of the vector count as empty, and
// surplus entries are not drawn.
void TileMap::setMapData(const std::vector<std::uint16_t>& tiles) {
    tiles_ = tiles;
    changed();
}

std::optional<std::size_t> TileMap::cellIndex(const Point& cell) const {
    const std::int64_t columns = truncatedCount(shape_.x);
    const std::int64_t rows = truncatedCount(shape_.y);
    // NaN has to be turned away here, as it would pass each range comparison below and reach the
    // cast to an index.
    if (columns == 0 || !std::isfinite(cell.x) || !std::isfinite(cell.y)) {
        return std::nullopt;
    }
    // Truncation makes -0.5 land in column 0, while -1 is outside.
    const double column = std::trunc(static_cast<double>(cell.x));
    const double row = std::trunc(static_cast<double>(cell.y));
    if (column < 0.0 || row < 0.0 || column >= static_cast<double>(columns) ||
        row >= static_cast<double>(rows)) {
        return std::nullopt;
    }
    // With 5 columns, cell (3, 2) is entry 2 * 5 + 3 = 13.
    const auto index = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                       static_cast<std::size_t>(column);
    if (index >= tiles_.size()) {
        return std::nullopt;
    }
    return index;
}

std::uint16_t TileMap::getTile(const Point& cell) const {
    const auto index = cellIndex(cell);
    return index ? tiles_[*index] : std::uint16_t{0};
}

// A write outside the map neither raises the version nor causes a rebuild.
void TileMap::setTile(const Point& cell, std::uint16_t value) {
    if (const auto index = cellIndex(cell)) {
        tiles_[*index] = value;
        changed();
    }
}

// Undoes position and scale, then floors. With position 10, tile size 16 and scale 2, x = 50 gives
// 40 / 32 = 1.25, so column 1; x = 5 gives -1, which getTile treats as outside, whereas the
// unfloored -0.16 would be truncated into column 0.
Point TileMap::getTileCoord(const Point& point) const {
    if (tileSize_.x == 0.0f || tileSize_.y == 0.0f) {
        return {};
    }
    const Point& position = getPosition();
    const Point& scale = getScale();
    return {std::floor((point.x - position.x) / (tileSize_.x * scale.x)),
            std::floor((point.y - position.y) / (tileSize_.y * scale.y))};
}

// Without a texture the flag stays set, so the build is put off to a later prepare rather than
// lost.
void TileMap::prepare() {
    if (rebuildNeeded_ && getTexture() != nullptr) {
        rebuildMesh();
        rebuildNeeded_ = false;
    }
}

// The old geometry is dropped and the caches are marked invalid before the settings are checked,
// so an early return leaves an empty mesh, not the previous map.
void TileMap::rebuildMesh() {
    vkr::Model& mesh = *getModel();
    mesh.vertices.clear();
    mesh.indices.clear();
    mesh.cacheInvalid = true;
    mesh.indexCacheInvalid = true;
    mesh.cacheDestroy = true;
    const vk::Texture* texture = getTexture();
    if (texture == nullptr || !(tileTextureSize_.x > 0.0f)) {
        return;
    }
    const Point sheet = texture->getSize();
    // A partial tile at the right edge of the sheet does not count: a sheet 100 wide with tiles 32
    // wide has 3 per row. Zero must be refused below, because this count is the divisor that
    // locates a tile.
    const std::int64_t tilesPerRow = truncatedCount(sheet.x / tileTextureSize_.x);
    const std::int64_t columns = truncatedCount(shape_.x);
    const std::int64_t rows = truncatedCount(shape_.y);
    if (tilesPerRow == 0 || columns < 1 || rows < 1) {
        return;
    }
    // Sizes that are no number, or a map beyond the reach of floats, give no geometry.
    const float width = static_cast<float>(columns) * tileSize_.x;
    const float height = static_cast<float>(rows) * tileSize_.y;
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(tileTextureSize_.y)) {
        return;
    }
    // Counting the filled cells first gives the exact vertex count, so an oversized map is refused
    // before memory is reserved for it.
    std::size_t filled = 0;
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    for (std::size_t i = 0; i < std::min(cells, tiles_.size()); ++i) {
        filled += tiles_[i] != 0 ? 1 : 0;
    }
    if (!meshFitsIndexRange(filled * 4, "A tile map")) {
        return;
    }
    mesh.vertices.reserve(filled * 4);
    mesh.indices.reserve(filled * 6);
    const glm::vec2 uvTile = tileTextureSize_ / glm::vec2(sheet.x, sheet.y);
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < columns; ++c) {
            const auto index = static_cast<std::size_t>(r * columns + c);
            const std::uint16_t value = index < tiles_.size() ? tiles_[index] : 0;
            if (value == 0) {
                continue;
            }
            // With 4 tiles per row, value 6 is tile 5, at column 1, row 1 of the sheet; if a tile
            // is a quarter of the sheet wide, its u runs from 0.25 to 0.5.
            const std::int64_t tile = value - 1;
            const glm::vec2 sheetCell(static_cast<float>(tile % tilesPerRow),
                                      static_cast<float>(tile / tilesPerRow));
            const glm::vec2 low(static_cast<float>(c) * tileSize_.x,
                                static_cast<float>(r) * tileSize_.y);
            // The vertices are added before their address is taken, since growing the vector could
            // move them.
            const std::size_t base = mesh.vertices.size();
            mesh.vertices.resize(base + 4, vkr::Vertex{0, 0, 0, 1, 1, 1, 1, 0, 0});
            writeQuad(&mesh.vertices[base], low, low + tileSize_, sheetCell * uvTile,
                      (sheetCell + 1.0f) * uvTile);
            appendQuadIndices(mesh, base, QuadSplit::TopLeftToBottomRight);
        }
    }
}

// Computed from the settings alone, so it holds before the first build and without a texture.
AABB TileMap::getLocalBoundsAABB() const {
    return AABB(Point(), Point(shape_.x * tileSize_.x, shape_.y * tileSize_.y));
}

AABB TileMap::getGlobalBoundsAABB() const {
    return getLocalBoundsAABB();
}

std::uint64_t TileMap::getContentVersion() const {
    return version_ + textureVersion();
}

} // namespace Vorel
