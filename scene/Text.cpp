/*
 * Lays a string out in one font and size and turns it into a mesh of atlas-textured quads. Setters
 * store a changed value and raise a content version; layout waits for prepare(), which derives the
 * measures, takes the wrapped or the direct path, scales texture coordinates, aligns the result
 * and offers it to the model. A build that could not be published is tried again on the next
 * prepare(). Colour changes skip layout and repaint the existing vertices through a per-vertex
 * character index. Caret positions are laid out separately, cached under the content version and
 * shifted by the glyphs' alignment offset.
 */
#include "scene/Text.h"

#include "app/Debug.h"
#include "scene/MeshBuilding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

namespace Vorel {

namespace {

// Horizontal shift per unit of height. With y pointing down, x - shear * y moves a point 10 units
// above the baseline 2.09 to the right.
constexpr float italicShear = 0.209f;
// Marks vertices of underline and strike bars, which belong to no character and take the fill
// colour when repainted.
constexpr std::uint64_t decorationIndex = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t lineFeed = 0x0A;
constexpr std::uint32_t carriageReturn = 0x0D;
constexpr std::uint32_t space = 0x20;
constexpr std::uint32_t tab = 0x09;

// Running bounds of a layout. The minima start at the character size and the maxima at 0, so the
// box can still be inverted when little was included; buildWrapped() checks for that before using
// it.
struct Extents {
    float minX;
    float minY;
    float maxX = 0.0f;
    float maxY = 0.0f;

    explicit Extents(float characterSize)
        : minX(characterSize)
        , minY(characterSize) {}

    void includeLow(float x, float y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    }
    void includeHigh(float x, float y) {
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Slanting moves the top of a glyph right and leaves its bottom behind, so the left edge is
    // taken at max.y and the right edge at min.y. With shear 0.2, x from 0 to 10 and y from -20 to
    // 0, the box spans x from 0 to 14.
    void includeGlyph(const vkr::Glyph& glyph, const Point& pen, float shear) {
        includeLow(pen.x + glyph.bounds.min.x - shear * glyph.bounds.max.y,
                   pen.y + glyph.bounds.min.y);
        includeHigh(pen.x + glyph.bounds.max.x - shear * glyph.bounds.min.y,
                    pen.y + glyph.bounds.max.y);
    }
};

// Box of the quads as drawn, including the one-unit margin around each glyph. No vertices give the
// default box.
AABB boxOfVertices(const std::vector<vkr::Vertex>& vertices) {
    if (vertices.empty()) {
        return {};
    }
    Point low(vertices[0].x, vertices[0].y);
    Point high = low;
    for (const vkr::Vertex& vertex : vertices) {
        low = Point(std::min(low.x, vertex.x), std::min(low.y, vertex.y));
        high = Point(std::max(high.x, vertex.x), std::max(high.y, vertex.y));
    }
    return AABB(low, high);
}

// The comparison is exact, so the smallest difference causes a rebuild, and a NaN counts as a
// change each time it is set.
bool sameSetting(float a, float b) {
    return a == b;
}

} // namespace

// Values worked out from font, size, style and bounds for one layout run. An empty wrapWidth
// selects the direct path.
struct Text::Derived {
    TextMeasure measure;
    float shear = 0.0f;
    float rasterScale = 1.0f;
    float underlineOffset = 0.0f;
    float thickness = 0.0f;
    float strikeOffset = 0.0f;
    std::optional<float> wrapWidth;

    // Rounds to whole raster pixels while staying in local units: at raster scale 2, 10.3 becomes
    // 20.6, then 21, then 10.5.
    float snap(float value) const { return std::round(value * rasterScale) / rasterScale; }
};

// Work in progress of one prepare() run. characterIndices runs parallel to mesh.vertices, with one
// entry per vertex, so whatever adds or clears vertices must do the same there.
struct Text::Build {
    vkr::Model mesh;
    std::vector<std::uint64_t> characterIndices;
    AABB metricBox;
    glm::vec4 baseColour{1.0f};
    float opacity = 1.0f;
};

Text::Text()
    : Renderable(Type::Text) {}

// The atlas listener is not registered here; the first prepare() does that.
Text::Text(std::string string, std::shared_ptr<const vkr::FontMetrics> font,
           std::uint32_t characterSize)
    : Renderable(Type::Text)
    , string_(std::move(string))
    , font_(std::move(font))
    , characterSize_(characterSize)
    , requiresRebuild_(true) {}

// The font holds a raw pointer to this object as listener and may outlive it through shared
// ownership, so the registration has to go first.
Text::~Text() {
    unregisterListener();
}

void Text::atlasChanged(void* owner, const std::string& /*atlasKey*/, vk::Texture& /*texture*/) {
    if (owner != nullptr) {
        static_cast<Text*>(owner)->onAtlasChanged();
    }
}

// The registration is filed under the current character size. Font and size must therefore not
// change while it stands: setFont() and setCharacterSize() unregister first, assign, then register
// again.
void Text::registerListener() {
    if (font_ == nullptr) {
        return;
    }
    font_->addAtlasListener(characterSize_, &Text::atlasChanged, this);
    atlasListenerRegistered_ = true;
}

void Text::unregisterListener() {
    if (font_ != nullptr && atlasListenerRegistered_) {
        font_->removeAtlasListener(characterSize_, this);
    }
    atlasListenerRegistered_ = false;
}

// Raising the version also makes the cached carets stale, so a setter that affects layout needs
// both steps.
void Text::changed() {
    ++contentVersion_;
    requiresRebuild_ = true;
}

void Text::setString(const std::string& string) {
    if (string == string_) {
        return;
    }
    string_ = string;
    changed();
    if (Debug::is_channel_enabled(Debug::Channel::Text)) {
        Debug::stream(Debug::Channel::Text) << "[text-set] this=" << static_cast<const void*>(this)
                                            << " str=\"" << string_ << "\"\n";
    }
}

void Text::setFont(std::shared_ptr<const vkr::FontMetrics> font) {
    if (font == font_) {
        return;
    }
    // This has to run while font_ still names the old font; afterwards the old registration could
    // no longer be reached.
    unregisterListener();
    ++contentVersion_;
    font_ = std::move(font);
    requiresRebuild_ = true;
    registerListener();
}

void Text::setCharacterSize(std::uint32_t size) {
    if (size == characterSize_) {
        return;
    }
    unregisterListener();
    characterSize_ = size;
    changed();
    registerListener();
}

void Text::setLetterSpacing(float factor) {
    if (!sameSetting(factor, letterSpacing_)) {
        letterSpacing_ = factor;
        changed();
    }
}

void Text::setLineSpacing(float factor) {
    if (!sameSetting(factor, lineSpacing_)) {
        lineSpacing_ = factor;
        changed();
    }
}

void Text::setStyle(std::uint32_t style) {
    if (style != style_) {
        style_ = style;
        changed();
    }
}

// A pending rebuild reads the colours anyway, so repainting now would be wasted. Otherwise the
// vertices are recoloured in place and the layout stays.
void Text::recolourUnlessRebuilding() {
    if (!requiresRebuild_) {
        refreshVertexColorsWithEffectiveOpacity();
        invalidateAppliedOpacity();
    }
}

void Text::setFillColor(const glm::vec4& colour) {
    if (sameColour(colour, fillColour_)) {
        return;
    }
    fillColour_ = colour;
    ++contentVersion_;
    recolourUnlessRebuilding();
}

void Text::setJustify(const Justify& justify) {
    if (justify != justify_) {
        justify_ = justify;
        changed();
    }
}

void Text::setVerticalAlign(const VerticalAlign& align) {
    if (align != verticalAlign_) {
        verticalAlign_ = align;
        changed();
    }
}

void Text::setLayoutMode(LayoutMode mode) {
    if (mode != layoutMode_) {
        layoutMode_ = mode;
        changed();
    }
}

void Text::setMetricsBasis(MetricsBasis basis) {
    if (basis != metricsBasis_) {
        metricsBasis_ = basis;
        changed();
    }
}

void Text::setLayoutBounds(const AABB& bounds) {
    if (hasLayoutBounds_ && sameCorners(bounds, layoutBounds_)) {
        return;
    }
    layoutBounds_ = bounds;
    hasLayoutBounds_ = true;
    changed();
}

void Text::clearLayoutBounds() {
    if (hasLayoutBounds_) {
        hasLayoutBounds_ = false;
        changed();
    }
}

// Bounds from the element are kept apart from those of setLayoutBounds(), and derive() prefers
// them. Clearing them brings the explicit bounds back into force.
void Text::onElementBoundsChanged(const AABB& bounds) {
    if (hasFillLayoutBounds_ && sameCorners(bounds, fillLayoutBounds_)) {
        return;
    }
    fillLayoutBounds_ = bounds;
    hasFillLayoutBounds_ = true;
    changed();
}

void Text::clearFillLayoutBounds() {
    if (hasFillLayoutBounds_) {
        hasFillLayoutBounds_ = false;
        changed();
    }
}

void Text::onElementFillDisabled() {
    clearFillLayoutBounds();
}

// A request can only be raised here; passing false does not cancel a pending rebuild.
void Text::setRequiresRebuild(bool rebuild) {
    if (rebuild) {
        changed();
    }
}

// Glyph rectangles in the mesh may no longer match the atlas, so a full rebuild is requested
// rather than a repaint.
void Text::onAtlasChanged() {
    changed();
}

// The range is half open: start 2 and end 5 colour the characters 2, 3 and 4. An empty or reversed
// range adds nothing and returns 0.
std::uint32_t Text::addColourArea(std::uint64_t start, std::uint64_t end, const glm::vec4& colour) {
    if (start >= end) {
        return 0;
    }
    const std::uint32_t id = nextColourAreaId_++;
    colourAreas_.push_back({id, start, end, colour});
    ++contentVersion_;
    recolourUnlessRebuilding();
    return id;
}

int Text::deleteColourArea(std::uint32_t id) {
    const auto area = std::find_if(colourAreas_.begin(), colourAreas_.end(),
                                   [id](const ColourArea& a) { return a.id == id; });
    if (area == colourAreas_.end()) {
        return 0;
    }
    colourAreas_.erase(area);
    ++contentVersion_;
    recolourUnlessRebuilding();
    return 1;
}

glm::vec4 Text::getCharacterColour(std::uint64_t index) const {
    // The search runs from the newest area to the oldest, so later areas win where they overlap.
    // With red on 0 to 10 and then blue on 4 to 6, index 5 is blue and index 7 red.
    for (auto area = colourAreas_.rbegin(); area != colourAreas_.rend(); ++area) {
        if (index >= area->start && index < area->end) {
            return area->colour;
        }
    }
    return fillColour_;
}

glm::vec4 Text::getBaseColour() const {
    return fillColour_;
}

std::uint64_t Text::getContentVersion() const {
    return contentVersion_;
}

AABB Text::getLocalBoundsAABB() const {
    return normalisedBox(metricBox_);
}

AABB Text::getGlobalBoundsAABB() const {
    return normalisedBox(metricBox_);
}

AABB Text::getContentAlignmentBoundsAABB() const {
    return normalisedBox(metricsBasis_ == MetricsBasis::InkBox ? inkBox_ : metricBox_);
}

void Text::applyAnimationDerived(const KeyFrame& key) {
    if (key.carries(KeyFrame::Colour)) {
        setFillColor(key.colour);
    }
    applyKeyShaderParameters(key);
    if (key.carries(KeyFrame::Opacity)) {
        refreshPaintedColours();
    }
}

// Fill and area colours are already in the vertices, so the shared tint stays white and carries
// just the opacity.
std::optional<glm::vec4> Text::uniformColour() const {
    return glm::vec4(1.0f, 1.0f, 1.0f, getEffectiveOpacity());
}

void Text::refreshVertexColorsWithEffectiveOpacity() {
    vkr::Model& mesh = *getModel();
    const float opacity = paintOpacity();
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        // The size check keeps a vertex without an index entry from reading past the array; such
        // vertices are painted like decorations.
        const bool styled =
            i < vertexCharacterIndices_.size() && vertexCharacterIndices_[i] != decorationIndex;
        setVertexColour(
            mesh.vertices[i],
            withOpacity(styled ? getCharacterColour(vertexCharacterIndices_[i]) : fillColour_,
                        opacity));
    }
    // The colours were written in the CPU copy, so the cached vertex data has to be marked out of
    // date.
    mesh.cacheInvalid = true;
}

// Gathers the measures that the mesh build and the caret layout share, so that both place
// characters with the same spacing and wrap width. It dereferences font_, so callers check for a
// null font first.
Text::Derived Text::derive() const {
    Derived derived;
    const bool bold = (style_ & Bold) != 0;
    derived.shear = (style_ & Italic) != 0 ? italicShear : 0.0f;
    const float raster = font_->getRasterScale();
    // snap() divides by this value, so a scale of zero or less is replaced by 1.
    derived.rasterScale = raster > 0.0f ? raster : 1.0f;
    derived.underlineOffset = font_->getUnderlinePosition(characterSize_);
    derived.thickness = font_->getUnderlineThickness(characterSize_);
    // The strike bar sits at the middle of a lower-case x, measured from the baseline.
    derived.strikeOffset = font_->getGlyph('x', characterSize_, bold, 0.0f).bounds.centre.y;
    const float spaceAdvance = font_->getGlyph(space, characterSize_, bold, 0.0f).advance;
    TextMeasure& measure = derived.measure;
    measure.font = font_.get();
    measure.characterSize = characterSize_;
    measure.bold = bold;
    // A factor of 1 adds nothing, and each further unit adds a third of a space: with a space of
    // 9, a factor of 2 widens each gap by 3.
    measure.letterSpacing = (letterSpacing_ - 1.0f) * spaceAdvance / 3.0f;
    measure.whitespaceWidth = spaceAdvance + measure.letterSpacing;
    measure.lineSpacing = font_->getLineSpacing(characterSize_) * lineSpacing_;
    // Element bounds decide alone when present, even if they yield no wrapping; explicit bounds
    // are not consulted then. A width of zero or less leaves wrapWidth empty, which means no
    // wrapping.
    float wrap = 0.0f;
    if (hasFillLayoutBounds_) {
        wrap = layoutMode_ != LayoutMode::None ? fillLayoutBounds_.size.x : 0.0f;
    } else if (hasLayoutBounds_ && layoutMode_ != LayoutMode::None) {
        wrap = layoutBounds_.size.x;
    }
    if (wrap > 0.0f) {
        derived.wrapWidth = wrap;
    }
    return derived;
}

namespace {

// A glyph without a bitmap (a space, a glyph the face lacks) has nothing to
// show: a quad for it would sample whatever lies at the atlas origin.
void appendGlyphQuad(vkr::Model& mesh, std::vector<std::uint64_t>& characterIndices,
                     const vkr::Glyph& glyph, const Point& pen, float shear,
                     const glm::vec4& colour, std::uint64_t characterIndex) {
    const AABB& rect = glyph.textureRect;
    if (!(rect.size.x > 0.0f && rect.size.y > 0.0f)) {
        return;
    }
    // Quad and texture rectangle both grow by one on each side, so the texels bordering the glyph
    // are drawn as well.
    const float left = glyph.bounds.min.x - 1.0f;
    const float top = glyph.bounds.min.y - 1.0f;
    const float right = glyph.bounds.max.x + 1.0f;
    const float bottom = glyph.bounds.max.y + 1.0f;
    const std::size_t base = mesh.vertices.size();
    const auto vertex = [&colour](float x, float y, float u, float v) {
        return vkr::Vertex{x, y, 0.0f, colour.r, colour.g, colour.b, colour.a, u, v};
    };
    // Texture coordinates are still atlas pixels here; prepare() scales them once the layout has
    // asked for its glyphs and the atlas size has been read.
    mesh.vertices.push_back(
        vertex(pen.x + left - shear * top, pen.y + top, rect.min.x - 1.0f, rect.min.y - 1.0f));
    mesh.vertices.push_back(
        vertex(pen.x + right - shear * top, pen.y + top, rect.max.x + 1.0f, rect.min.y - 1.0f));
    mesh.vertices.push_back(vertex(pen.x + right - shear * bottom, pen.y + bottom,
                                   rect.max.x + 1.0f, rect.max.y + 1.0f));
    mesh.vertices.push_back(vertex(pen.x + left - shear * bottom, pen.y + bottom, rect.min.x - 1.0f,
                                   rect.max.y + 1.0f));
    appendQuadIndices(mesh, base, QuadSplit::TopRightToBottomLeft);
    // One entry for each of the four vertices keeps the index list parallel to the mesh.
    characterIndices.insert(characterIndices.end(), 4, characterIndex);
}

void appendDecoration(vkr::Model& mesh, std::vector<std::uint64_t>& characterIndices, float length,
                      float baseline, float offset, float thickness, const glm::vec4& colour) {
    // Both edges land on whole units to keep the bar crisp. Baseline 20, offset 2 and thickness
    // 1.5 give a top of floor(21.75) = 21 and a bottom of 21 + 2 = 23.
    const float top = std::floor(baseline + offset - thickness / 2.0f + 0.5f);
    const float bottom = top + std::floor(thickness + 0.5f);
    const std::size_t base = mesh.vertices.size();
    mesh.vertices.resize(base + 4,
                         vkr::Vertex{0, 0, 0, colour.r, colour.g, colour.b, colour.a, 0.0f, 0.0f});
    // All four corners share the texture coordinate 0, 0, so the whole bar samples one point of
    // the atlas.
    writeQuad(&mesh.vertices[base], {0.0f, top}, {length, bottom}, {0.0f, 0.0f}, {0.0f, 0.0f});
    appendQuadIndices(mesh, base, QuadSplit::TopRightToBottomLeft);
    characterIndices.insert(characterIndices.end(), 4, decorationIndex);
}

} // namespace

namespace {

void appendLineDecorations(vkr::Model& mesh, std::vector<std::uint64_t>& characterIndices,
                           std::uint32_t style, float length, float baseline, float underline,
                           float strike, float thickness, const glm::vec4& colour) {
    if ((style & Text::Underlined) != 0) {
        appendDecoration(mesh, characterIndices, length, baseline, underline, thickness, colour);
    }
    if ((style & Text::StrikeThrough) != 0) {
        appendDecoration(mesh, characterIndices, length, baseline, strike, thickness, colour);
    }
}

} // namespace

// Each quad takes four vertices, six indices and four character indices. Reserving up front avoids
// regrowing the arrays while glyphs are appended.
void Text::reserveQuads(Build& build, std::size_t quads) {
    build.mesh.vertices.reserve(4 * quads);
    build.mesh.indices.reserve(6 * quads);
    build.characterIndices.reserve(4 * quads);
}

// Takes line breaks and glyph positions from buildWrappedLayout() and adds what it leaves out:
// snapping, decorations, colours and the metric box. Bars are appended before the glyphs, so they
// come first in the mesh.
void Text::buildWrapped(const Derived& derived, float wrapWidth, Build& build) {
    const WrappedLayout layout =
        buildWrappedLayout(decodeCodepoints(string_), derived.measure, wrapWidth,
                           layoutMode_ == LayoutMode::FullyJustified);
    // A layout without lines still counts as one line.
    lineCount_ = static_cast<std::uint32_t>(std::max<std::size_t>(layout.lines.size(), 1));
    reserveQuads(build, layout.glyphs.size() + 2 * layout.lines.size());
    const auto size = static_cast<float>(characterSize_);
    Extents extents(size);
    for (const WrappedLayout::Line& line : layout.lines) {
        const float y = derived.snap(line.baselineY);
        const float x = derived.snap(line.width);
        extents.includeLow(0.0f, y);
        extents.includeHigh(x, y);
        // Lines without width get no underline or strike bar.
        if (line.width > 0.0f) {
            appendLineDecorations(build.mesh, build.characterIndices, style_, x, y,
                                  derived.underlineOffset, derived.strikeOffset, derived.thickness,
                                  build.baseColour);
        }
    }
    const bool bold = derived.measure.bold;
    for (const WrappedLayout::PlacedGlyph& placed : layout.glyphs) {
        const vkr::Glyph& glyph = font_->getGlyph(placed.codepoint, characterSize_, bold, 0.0f);
        const Point pen(derived.snap(placed.x), derived.snap(placed.y));
        appendGlyphQuad(build.mesh, build.characterIndices, glyph, pen, derived.shear,
                        withOpacity(getCharacterColour(placed.characterIndex), build.opacity),
                        placed.characterIndex);
        extents.includeGlyph(glyph, pen, derived.shear);
    }
    // The glyphs alone would make the height depend on the letters used. Reaching from the first
    // line's ascender to the last line's descender keeps it steady: with a last baseline of 60 and
    // a descender of -5, the bottom is at least 65.
    if (!layout.lines.empty()) {
        extents.includeLow(extents.minX,
                           layout.lines.front().baselineY - font_->getAscender(characterSize_));
        extents.includeHigh(extents.maxX,
                            layout.lines.back().baselineY - font_->getDescender(characterSize_));
    }
    // Bounds that are still inverted are dropped, and the metric box stays at its default.
    if (extents.minX <= extents.maxX && extents.minY <= extents.maxY) {
        build.metricBox =
            AABB(Point(extents.minX, extents.minY), Point(extents.maxX, extents.maxY));
    }
}

// Places characters one after another from a running pen, breaking lines just at line feeds. The
// pen itself stays unrounded; snapping happens where a position is used, so rounding errors do not
// add up along a line.
void Text::buildDirect(const Derived& derived, Build& build) {
    const std::vector<DecodedCodepoint> codepoints = decodeCodepoints(string_);
    // Every character may be a glyph, every line feed may end two decorations.
    reserveQuads(build, 3 * codepoints.size() + 2);
    const auto size = static_cast<float>(characterSize_);
    const TextMeasure& measure = derived.measure;
    std::uint32_t lines = 1;
    float x = 0.0f;
    // The first baseline lies one character size below the origin.
    float y = size;
    std::uint32_t previous = 0;
    Extents extents(size);
    const auto decorate = [&] {
        appendLineDecorations(build.mesh, build.characterIndices, style_, derived.snap(x),
                              derived.snap(y), derived.underlineOffset, derived.strikeOffset,
                              derived.thickness, build.baseColour);
    };
    for (const DecodedCodepoint& decoded : codepoints) {
        const std::uint32_t c = decoded.codepoint;
        // Skipped before previous is updated, so a carriage return neither breaks kerning nor
        // hides the line feed before it from the check below.
        if (c == carriageReturn) {
            continue;
        }
        x += measure.kerning(previous, c);
        // The bars are drawn before x is reset, while it still holds the line's length. In a run
        // of line feeds the first one closes the written line and the following ones, which end
        // empty lines, draw nothing.
        if (c == lineFeed && previous != lineFeed) {
            decorate();
        }
        if (c == space || c == tab || c == lineFeed) {
            // Whitespace has no quad, so its extent is included by hand: the pen before the step
            // as the low corner and the pen after it as the high one. Trailing spaces and empty
            // lines thus count towards the metric box.
            extents.includeLow(derived.snap(x), derived.snap(y));
            if (c == lineFeed) {
                y += measure.lineSpacing;
                x = 0.0f;
                ++lines;
            } else {
                x += measure.advance(c);
            }
            extents.includeHigh(derived.snap(x), derived.snap(y));
        } else {
            const vkr::Glyph& glyph = font_->getGlyph(c, characterSize_, measure.bold, 0.0f);
            const Point pen(derived.snap(x), derived.snap(y));
            appendGlyphQuad(build.mesh, build.characterIndices, glyph, pen, derived.shear,
                            withOpacity(getCharacterColour(decoded.index), build.opacity),
                            decoded.index);
            extents.includeGlyph(glyph, pen, derived.shear);
            x += measure.letterSpacing + glyph.advance;
        }
        previous = c;
    }
    // The last line has no line feed to trigger its bars. A text ending in a line feed leaves x at
    // 0 and needs none.
    if (x > 0.0f) {
        decorate();
    }
    lineCount_ = lines;
    // Bottom of the last line: three lines at spacing 24, size 20 and descender -5 give 48 + 20 +
    // 5 = 73.
    const float last = static_cast<float>(lines - 1) * measure.lineSpacing + size -
                       font_->getDescender(characterSize_);
    build.metricBox =
        AABB(Point(extents.minX, std::min(extents.minY, size - font_->getAscender(characterSize_))),
             Point(extents.maxX, std::max(extents.maxY, last)));
}

// Moves the mesh so that the chosen edge or centre of the box falls on the origin: a box from x 0
// to 100 is shifted left by 50 for Centre and by 100 for Right. The returned offset must be kept,
// since the carets are shifted by it too. With the ink basis, inkBox_ has to hold the unaligned
// box already.
Point Text::alignBuild(Build& build) const {
    const AABB& box = metricsBasis_ == MetricsBasis::InkBox ? inkBox_ : build.metricBox;
    float dy = 0.0f;
    switch (verticalAlign_) {
    case VerticalAlign::Top:
        dy = box.min.y;
        break;
    case VerticalAlign::Centre:
        dy = box.centre.y;
        break;
    case VerticalAlign::Bottom:
        dy = box.max.y;
        break;
    }
    float dx = 0.0f;
    if (justify_ == Justify::Centre) {
        dx = box.centre.x;
    } else if (justify_ == Justify::Right) {
        dx = box.max.x;
    }
    const Point offset(dx, dy);
    if (dx == 0.0f && dy == 0.0f) {
        return offset;
    }
    for (vkr::Vertex& vertex : build.mesh.vertices) {
        vertex.x -= dx;
        vertex.y -= dy;
    }
    build.metricBox = AABB(build.metricBox.min - offset, build.metricBox.max - offset);
    return offset;
}

// Hands the finished mesh to the model if it can be updated now. On failure nothing is swapped,
// the old mesh keeps its matching index list, and the rebuild mark makes the next prepare() try
// again.
bool Text::publish(Build& build) {
    const bool published = tryUpdateModel([&build](vkr::Model& mesh) {
        const bool countsChanged = mesh.vertices.size() != build.mesh.vertices.size() ||
                                   mesh.indices.size() != build.mesh.indices.size();
        // The arrays swap, so the back mesh's old storage serves the next build.
        std::swap(mesh.vertices, build.mesh.vertices);
        std::swap(mesh.indices, build.mesh.indices);
        // Changed counts ask for the cached buffers to be recreated. The earlier flag is kept with
        // an or, so a request not yet carried out is not lost.
        mesh.cacheDestroy = mesh.cacheDestroy || countsChanged;
        mesh.cacheInvalid = true;
        mesh.indexCacheInvalid = true;
    });
    if (published) {
        // The colour map follows the mesh it describes.
        std::swap(vertexCharacterIndices_, build.characterIndices);
        // This second rise makes carets that were laid out before the build stale, so they are
        // redone with the new alignment offset.
        ++contentVersion_;
        invalidateAppliedOpacity();
    } else {
        requiresRebuild_ = true;
    }
    return published;
}

void Text::prepare() {
    if (font_ == nullptr) {
        return;
    }
    if (!atlasListenerRegistered_) {
        registerListener();
    }
    // Read before the layout asks for glyphs. If those requests change the atlas image, the id
    // stored at the end is already outdated and the next prepare() builds again.
    const std::uint64_t imageId = font_->getImageCacheId(characterSize_);
    if (!requiresRebuild_ && imageId == builtImageCacheId_) {
        return;
    }
    // Cleared before the work starts, so that an atlas notification arriving during the build can
    // set it again without being overwritten.
    requiresRebuild_ = false;
    Build build;
    // The arrays of the previous run are taken over and emptied, which normally keeps their
    // capacity and saves allocations.
    build.mesh.vertices = std::move(scratch_.mesh.vertices);
    build.mesh.indices = std::move(scratch_.mesh.indices);
    build.characterIndices = std::move(scratch_.characterIndices);
    build.mesh.vertices.clear();
    build.mesh.indices.clear();
    build.characterIndices.clear();
    build.opacity = paintOpacity();
    build.baseColour = withOpacity(fillColour_, build.opacity);
    metricBox_ = AABB();
    inkBox_ = AABB();
    alignmentOffset_ = Point();
    // An empty mesh is still published; otherwise the glyphs of the former string would stay
    // visible.
    if (string_.empty()) {
        lineCount_ = 1;
        builtImageCacheId_ = imageId;
        traceBuild(imageId, 0, publish(build));
        return;
    }
    const Derived derived = derive();
    if (derived.wrapWidth) {
        buildWrapped(derived, *derived.wrapWidth, build);
    } else {
        buildDirect(derived, build);
    }
    // A text with too many vertices for its indices is drawn as nothing, but its metric box is
    // kept, so the layout around it still has a size.
    if (!meshFitsIndexRange(build.mesh.vertices.size(), "A text")) {
        build.mesh.vertices.clear();
        build.mesh.indices.clear();
        build.characterIndices.clear();
    }
    // Needed before alignBuild(), which may align by this box; it is measured again after the
    // vertices have moved.
    inkBox_ = boxOfVertices(build.mesh.vertices);
    vkr::FontMetrics::Atlas atlas = font_->getAtlas(characterSize_);
    // Without an atlas texture there is nothing to draw with. The model is left as it was and the
    // build is repeated on the next prepare().
    if (atlas.texture.key().empty()) {
        requiresRebuild_ = true;
        return;
    }
    const Point size = atlas.size;
    // Turns atlas pixels into fractions: in an atlas 256 wide, u = 64 becomes 0.25. A size of zero
    // gives 0 instead of a division by zero.
    const float scaleU = size.x > 0.0f ? 1.0f / size.x : 0.0f;
    const float scaleV = size.y > 0.0f ? 1.0f / size.y : 0.0f;
    for (vkr::Vertex& vertex : build.mesh.vertices) {
        vertex.u *= scaleU;
        vertex.v *= scaleV;
    }
    setTexture(atlas.texture);
    builtTextureCacheId_ = font_->getTextureCacheId(characterSize_);
    atlasTexture_ = std::move(atlas.texture);
    builtImageCacheId_ = imageId;
    atlasSize_ = size;
    alignmentOffset_ = alignBuild(build);
    metricBox_ = build.metricBox;
    inkBox_ = boxOfVertices(build.mesh.vertices);
    // Counted before publishing, because the swap leaves the model's former arrays in the build.
    const std::size_t vertexCount = build.mesh.vertices.size();
    traceBuild(imageId, vertexCount, publish(build));
    keepScratch(build);
}

// A disabled text does no layout work. An enabled one is prepared first, since that chooses the
// atlas texture whose presence on the device is then checked.
void Text::render(DrawTarget& target, glm::mat4 parent) {
    if (!isEnabled()) {
        return;
    }
    prepare();
    if (atlasOnDevice()) {
        Renderable::render(target, parent);
    }
}

void Text::render(DrawTarget& target, glm::mat4 parent, glm::mat4 projection) {
    if (!isEnabled()) {
        return;
    }
    prepare();
    if (atlasOnDevice()) {
        Renderable::render(target, parent, projection);
    }
}

// An empty key means there is no atlas to wait for. For a named but unloaded one the font is asked
// for its texture and the handle is checked again; if it is still missing, this draw is skipped
// and a rebuild requested.
bool Text::atlasOnDevice() {
    if (atlasTexture_.key().empty() || atlasTexture_.get() != nullptr) {
        return true;
    }
    if (font_ != nullptr) {
        font_->getTexture(characterSize_);
    }
    if (atlasTexture_.get() != nullptr) {
        return true;
    }
    requiresRebuild_ = true;
    return false;
}

// After a successful publish these are the arrays the model gave up, otherwise the unpublished
// ones. Their contents do not matter, since prepare() clears them before use.
void Text::keepScratch(Build& build) {
    scratch_.mesh.vertices = std::move(build.mesh.vertices);
    scratch_.mesh.indices = std::move(build.mesh.indices);
    scratch_.characterIndices = std::move(build.characterIndices);
}

// Runs after publish(), so the logged rebuild flag already shows whether another attempt is due.
// With both channels off it returns before formatting anything.
void Text::traceBuild(std::uint64_t imageBefore, std::size_t vertices, bool published) const {
    const bool text = Debug::is_channel_enabled(Debug::Channel::Text);
    const bool trace = Debug::is_channel_enabled(Debug::Channel::UiTrace);
    if (!text && !trace) {
        return;
    }
    const float opacity = getEffectiveOpacity();
    const std::uint64_t imageNow = font_ != nullptr ? font_->getImageCacheId(characterSize_) : 0;
    const auto common = [&](std::ostream& out) -> std::ostream& {
        return out << " this=" << static_cast<const void*>(this) << " str=\"" << string_
                   << "\" chars=" << string_.size() << " verts=" << vertices
                   << " opacity=" << opacity << " alpha=" << fillColour_.a * opacity
                   << " charSize=" << characterSize_;
    };
    if (text) {
        common(Debug::stream(Debug::Channel::Text) << "[text-publish]")
            << " img=" << imageNow << " published=" << (published ? 1 : 0) << "\n";
    }
    if (trace) {
        common(Debug::stream(Debug::Channel::UiTrace) << "[ui-trace:text-publish]")
            << " imgBefore=" << imageBefore << " imgAfter=" << imageNow << " atlas=" << atlasSize_.x
            << "x" << atlasSize_.y
            << " model=" << static_cast<const void*>(const_cast<Text*>(this)->getModel())
            << " published=" << (published ? 1 : 0) << " rebuild=" << (requiresRebuild_ ? 1 : 0)
            << "\n";
    }
}

// An index past the end yields the last caret: with four carets, index 9 gives the one at position
// 3. The subtraction relies on the list holding at least one entry.
Point Text::findCharacterPos(std::uint64_t index) {
    const std::vector<Point>& carets = caretPositions();
    return carets[std::min<std::uint64_t>(index, carets.size() - 1)];
}

// Every change that moves a caret changes the content version. The carets
// move with the glyphs, by the offset the build aligned them with.
const std::vector<Point>& Text::caretPositions() {
    if (caretsVersion_ != contentVersion_) {
        carets_ = layOutCarets();
        for (Point& caret : carets_) {
            caret = caret - alignmentOffset_;
        }
        caretsVersion_ = contentVersion_;
    }
    return carets_;
}

// Gives unaligned carets. The direct path yields one before each code point and one after the
// last, so "ab" has three. Its y starts at 0, one character size above the first baseline of
// buildDirect(), and grows by the line spacing at each line feed.
std::vector<Point> Text::layOutCarets() const {
    if (font_ == nullptr) {
        // Without a font there are no measures, so a single caret at the origin keeps the list
        // from being empty.
        return {Point()};
    }
    const Derived derived = derive();
    const std::vector<DecodedCodepoint> codepoints = decodeCodepoints(string_);
    if (derived.wrapWidth) {
        return buildWrappedLayout(codepoints, derived.measure, *derived.wrapWidth,
                                  layoutMode_ == LayoutMode::FullyJustified)
            .caretPositions;
    }
    const TextMeasure& measure = derived.measure;
    std::vector<Point> carets;
    carets.reserve(codepoints.size() + 1);
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t previous = 0;
    carets.emplace_back(x, y);
    for (const DecodedCodepoint& decoded : codepoints) {
        const std::uint32_t c = decoded.codepoint;
        x += measure.kerning(previous, c);
        // The caret after a line feed stands at the start of the next line, whatever kerning was
        // added just before.
        if (c == lineFeed) {
            x = 0.0f;
            y += measure.lineSpacing;
        } else if (c == carriageReturn) {
            x += measure.letterSpacing +
                 font_->getGlyph(c, characterSize_, measure.bold, 0.0f).advance;
        } else {
            x += measure.advance(c);
        }
        previous = c;
        carets.emplace_back(x, y);
    }
    return carets;
}

} // namespace Vorel
