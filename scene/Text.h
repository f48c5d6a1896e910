#pragma once

#include "renderer/FontMetrics.h"
#include "scene/Renderable.h"
#include "scene/WrappedLayout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {

// A UTF-8 string drawn with one font at one character size: spacing, style
// bits, a fill colour with coloured character ranges, alignment and an
// optional wrap box. Setters only record; prepare builds one mesh of glyph
// quads and decoration rectangles and publishes it through the mesh hand-off.
// Colour changes recolour the current mesh in place. The text shares its font,
// so it may outlive the renderer whose font cache made it.
class Text : public Renderable {
public:
    enum class Justify : std::int32_t { Left = 0, Centre = 1, Right = 2 };
    enum class VerticalAlign : std::int32_t { Top = 0, Centre = 1, Bottom = 2 };
    enum class LayoutMode : std::int32_t { None = 0, WordWrap = 1, FullyJustified = 2 };
    enum class MetricsBasis : std::int32_t { MetricBox = 0, InkBox = 1 };
    enum Style : std::uint32_t { Bold = 1, Italic = 2, Underlined = 4, StrikeThrough = 8 };

    struct ColourArea {
        std::uint32_t id = 0;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        glm::vec4 colour{1.0f};
    };

    Text();
    Text(std::string string, std::shared_ptr<const vkr::FontMetrics> font,
         std::uint32_t characterSize);
    ~Text() override;

    void setString(const std::string& string);
    void setFont(std::shared_ptr<const vkr::FontMetrics> font);
    void setCharacterSize(std::uint32_t size);
    void setLetterSpacing(float factor);
    void setLineSpacing(float factor);
    void setStyle(std::uint32_t style);
    void setFillColor(const glm::vec4& colour);
    void setJustify(const Justify& justify);
    void setVerticalAlign(const VerticalAlign& align);
    void setLayoutMode(LayoutMode mode);
    void setMetricsBasis(MetricsBasis basis);
    void setLayoutBounds(const AABB& bounds);
    void clearLayoutBounds();
    void clearFillLayoutBounds();
    void setRequiresRebuild(bool rebuild);
    void onAtlasChanged();

    const std::string& getString() const { return string_; }
    const vkr::FontMetrics* getFont() const { return font_.get(); }
    std::uint32_t getCharacterSize() const { return characterSize_; }
    float getLetterSpacing() const { return letterSpacing_; }
    float getLineSpacing() const { return lineSpacing_; }
    std::uint32_t getStyle() const { return style_; }
    const glm::vec4& getFillColor() const { return fillColour_; }
    Justify getJustify() const { return justify_; }
    std::uint32_t getLineCount() const { return lineCount_; }
    bool requiresRebuild() const { return requiresRebuild_; }
    const AABB& getInkBox() const { return inkBox_; }

    // Returns the new area's id, 0 for an empty range.
    std::uint32_t addColourArea(std::uint64_t start, std::uint64_t end, const glm::vec4& colour);
    // 1 when an area with that id was removed, else 0.
    int deleteColourArea(std::uint32_t id);
    // In the order they were added.
    const std::vector<ColourArea>& getColourAreas() const { return colourAreas_; }
    // The most recently added area containing the index wins over the fill colour.
    glm::vec4 getCharacterColour(std::uint64_t index) const;
    // The caret in front of a character, aligned as the glyphs are.
    Point findCharacterPos(std::uint64_t index);
    // The caret before each character and after the last, from one layout
    // kept until the text changes (hit tests ask for it again and again),
    // moved by the alignment offset of the last build, so that carets lie
    // where the glyphs are drawn; a single (0, 0) without a font.
    const std::vector<Point>& caretPositions();

    void prepare() override;
    // Draws only with its glyph page on the device. A page never uploaded is
    // uploaded at the first draw that needs it, after every text of the frame
    // was laid out on it; one that cannot be uploaded draws nothing (not the
    // default texture) and the text is built again.
    void render(DrawTarget& target, glm::mat4 parent) override;
    void render(DrawTarget& target, glm::mat4 parent, glm::mat4 projection) override;
    AABB getLocalBoundsAABB() const override;
    AABB getGlobalBoundsAABB() const override;
    AABB getContentAlignmentBoundsAABB() const override;
    void onElementBoundsChanged(const AABB& bounds) override;
    void onElementFillDisabled() override;
    std::uint64_t getContentVersion() const override;
    void applyAnimationDerived(const KeyFrame& key) override;
    // White times the opacity: the vertices carry the colours.
    std::optional<glm::vec4> uniformColour() const override;
    void refreshVertexColorsWithEffectiveOpacity() override;
    glm::vec4 getBaseColour() const override;

private:
    struct Derived;
    struct Build;

    Derived derive() const;
    std::vector<Point> layOutCarets() const;
    void buildWrapped(const Derived& derived, float wrapWidth, Build& build);
    void buildDirect(const Derived& derived, Build& build);
    static void reserveQuads(Build& build, std::size_t quads);
    // Keeps the storage a build no longer needs for the next one.
    void keepScratch(Build& build);
    // Whether the built mesh's glyph page is on the device, uploading it now
    // when it never was.
    bool atlasOnDevice();
    // Moves the build by the alignment offset, which it returns.
    Point alignBuild(Build& build) const;
    bool publish(Build& build);
    void traceBuild(std::uint64_t imageBefore, std::size_t vertices, bool published) const;
    void changed();
    void recolourUnlessRebuilding();
    void registerListener();
    void unregisterListener();
    static void atlasChanged(void* owner, const std::string& atlasKey, vk::Texture& texture);

    std::string string_;
    std::shared_ptr<const vkr::FontMetrics> font_;
    std::uint32_t characterSize_ = 30;
    float letterSpacing_ = 1.0f;
    float lineSpacing_ = 1.0f;
    std::uint32_t style_ = 0;
    glm::vec4 fillColour_{1.0f};
    std::vector<ColourArea> colourAreas_;
    std::uint32_t nextColourAreaId_ = 1;
    std::vector<std::uint64_t> vertexCharacterIndices_;
    Justify justify_ = Justify::Left;
    VerticalAlign verticalAlign_ = VerticalAlign::Top;
    LayoutMode layoutMode_ = LayoutMode::None;
    MetricsBasis metricsBasis_ = MetricsBasis::InkBox;
    bool hasLayoutBounds_ = false;
    AABB layoutBounds_;
    bool hasFillLayoutBounds_ = false;
    AABB fillLayoutBounds_;
    std::uint32_t lineCount_ = 0;
    AABB metricBox_;
    AABB inkBox_;
    // Subtracted from the laid-out positions by the last build.
    Point alignmentOffset_;
    bool requiresRebuild_ = false;
    std::uint64_t builtTextureCacheId_ = 0;
    std::uint64_t contentVersion_ = 0;
    Point atlasSize_;
    vk::TextureHandle atlasTexture_;
    bool atlasListenerRegistered_ = false;
    std::uint64_t builtImageCacheId_ = 0;
    struct Scratch {
        vkr::Model mesh;
        std::vector<std::uint64_t> characterIndices;
    };
    Scratch scratch_;
    std::vector<Point> carets_;
    // The content version the carets were laid out for.
    std::optional<std::uint64_t> caretsVersion_;
};

} // namespace Vorel
