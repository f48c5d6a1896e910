#pragma once

// One description object of a createElement call, read into plain settings
// (copied into the process-thread task that creates its element) plus what
// stays on the script thread: its handler functions, options and children.

#include "app/Point.h"
#include "modules/ui/InputKindNames.h"
#include "modules/ui/LayoutReaders.h"
#include "modules/ui/MeshGeometry.h"
#include "native/tesk_ui.h"
#include "scripting/qjs/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Module::UserInterfaceInternal {

// Texture, custom shader and shader parameters of a renderable kind.
struct AppearanceSettings {
    std::optional<std::string> texture;
    // Vertex path, fragment path.
    std::optional<std::pair<std::string, std::string>> shader;
    int32_t blend = 0;
    std::optional<std::array<TeskUiVec4, 2>> shaderParams;
};

inline constexpr TeskUiVec4 white{1, 1, 1, 1};

struct BoxSettings {
    TeskUiAabb box{};
    // Top left, top right, bottom right, bottom left.
    std::array<float, 4> radii{};
    std::array<int32_t, 4> resolutions{3, 3, 3, 3};
    TeskUiVec4 colour = white;
    std::optional<float> inset;
    AppearanceSettings appearance;
};

struct CircleSettings {
    TeskUiAabb box{};
    TeskUiVec4 colour = white;
    int32_t resolution = 32;
    std::optional<float> inset;
    std::optional<float> start;
    std::optional<float> end;
    AppearanceSettings appearance;
};

struct PanelSettings {
    int32_t mode = 0;
    std::optional<TeskUiSpriteFrame> frame;
    // Top, right, bottom, left.
    std::optional<std::array<int32_t, 4>> slice;
    AppearanceSettings appearance;
};

struct SpriteSettings {
    std::vector<TeskUiSpriteFrame> frames;
    std::optional<int32_t> frame;
    AppearanceSettings appearance;
};

struct MeshSettings {
    AppearanceSettings appearance;
    MeshGeometry geometry;
};

struct PolylineSettings {
    float width = 1.0f;
    int32_t widthSpace = 0;
    TeskUiVec4 colour = white;
    std::vector<TeskUiPolylinePoint> points;
};

// The record a "particles" description starts from before its
// configuration is read.
TeskUiParticleConfig startingParticleConfig();

struct ParticleSettings {
    TeskUiParticleConfig config = startingParticleConfig();
    std::optional<std::string> texture;
    std::vector<TeskUiParticleFrame> frames;
    int32_t frameMode = 0;
    uint32_t frame = 0;
};

struct PlacementSettings {
    std::optional<Point> position;
    std::optional<Point> origin;
    std::optional<Point> scale;
    std::optional<float> rotation;
};

struct TextSettings {
    std::optional<std::string> string;
    std::optional<int32_t> size;
    std::optional<std::string> font;
    std::optional<float> letterSpacing;
    std::optional<float> lineSpacing;
    std::optional<TeskUiVec4> colour;
    std::optional<int32_t> justify;
    std::optional<int32_t> verticalAlign;
    std::optional<int32_t> layoutMode;
    std::optional<int32_t> metricsBasis;
    std::optional<TeskUiAabb> box;
    // Text has no texture; the rest of the appearance applies.
    AppearanceSettings appearance;
};

// The kind a description chose: nothing yet (monostate) or one of the kinds.
using RenderableKind = std::variant<std::monostate, BoxSettings, CircleSettings, PanelSettings,
                                    SpriteSettings, MeshSettings, PolylineSettings, ParticleSettings,
                                    TextSettings>;

struct RenderableSettings {
    // The element gets the empty renderable of the kind none.
    bool none = false;
    RenderableKind kind;
    PlacementSettings placement;
};

struct FlagSettings {
    std::optional<bool> inheritAnimation;
    std::optional<int32_t> opacityMode;
    std::optional<bool> clipToBounds;
    std::optional<bool> clipToMask;
    std::optional<float> clipMaskAlphaThreshold;
    std::optional<int32_t> contentPositioning;
};

struct ItemSettings {
    std::optional<float> grow;
    std::optional<float> shrink;
    std::optional<int32_t> order;
    std::optional<bool> contentFill;
    std::optional<int32_t> contentAlignX;
    std::optional<int32_t> contentAlignY;
    std::optional<Point> absolutePosition;
    std::optional<TeskUiAabb> absoluteBox;
    std::optional<AxisSize> width;
    std::optional<AxisSize> height;
    std::optional<int32_t> alignSelf;
    // Column, row, column span, row span.
    std::optional<std::array<int32_t, 4>> gridPlacement;
    std::optional<Point> minSize;
    std::optional<Point> maxSize;
    // Top, right, bottom, left.
    std::optional<std::array<float, 4>> margin;
    std::optional<AxisSize> sizeWidth;
    std::optional<AxisSize> sizeHeight;
};

// Everything the create task applies to one new element.
struct NodeSettings {
    std::optional<std::string> name;
    RenderableSettings renderable;
    LayoutDescription layout;
    FlagSettings flags;
    ItemSettings item;
};

struct StagedNode {
    // -1 for the root.
    int32_t parentIndex = -1;
    // -1 until the element exists.
    int32_t elementId = -1;
    // Ids of existing elements to hang under this node.
    std::vector<int32_t> extraChildren;
    NodeSettings settings;
    // By input kind; script values, so a node is destroyed on the script thread.
    std::array<std::optional<qjs::Value>, inputKindNames.size()> handlers;
    std::optional<TeskUiInputOptions> inputOptions;
    std::optional<TeskUiScrollOptions> scroll;
};

using StagedList = std::vector<StagedNode>;

} // namespace Module::UserInterfaceInternal
