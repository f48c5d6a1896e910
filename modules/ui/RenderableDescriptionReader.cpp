/*
 * Reads a script's renderable object into RenderableSettings. readRenderableDescription picks a
 * reader by the type property; the reader fills its own alternative of the variant in place, with
 * shared helpers for textures, shaders, corners, frames and named words. Properties left out
 * mostly keep a default or an empty optional, while failed conversions and text sizes out of range
 * throw. A property read can run a script getter, so the order of reads can be seen by scripts.
 * What was filled before a throw stays in the output.
 */
#include "modules/ui/DescriptionKeys.h"
#include "modules/ui/ElementDescriptionReader.h"
#include "modules/ui/ParticleScriptConfig.h"
#include "modules/ui/ValueReaders.h"

#include <stdexcept>
#include <string_view>

namespace Module::UserInterfaceInternal {

namespace {

// Both ends are allowed. The error texts below spell out these limits and the two that follow as
// digits, so a change here needs the same change there.
constexpr int32_t minTextSize = 1;
constexpr int32_t maxTextSize = 1024;

// Far more than an atlas holds frames for.
constexpr uint32_t maxFrames = 65536;
// The most a polyline draws.
constexpr uint32_t maxPolylinePoints = 32768;

// Four corners (top left, top right, bottom right, bottom left) from an array
// of at least four, an object of corner or edge letters, or one value for all.
template <typename Number, typename Convert>
void readCorners(JSContext* ctx, const qjs::Value& value, std::array<Number, 4>& corners,
                 Convert convert) {
    // An array shorter than four leaves the corners as they were, and entries after the fourth are
    // ignored: [1, 2] changes nothing, while [1, 2, 3, 4, 5] gives 1, 2, 3, 4.
    if (isArray(ctx, value)) {
        if (toInt32(ctx, property(ctx, value.get(), "length")) >= 4) {
            for (uint32_t corner = 0; corner < 4; ++corner) {
                corners[corner] = convert(elementOf(ctx, value.get(), corner));
            }
        }
        return;
    }
    if (value.isObject()) {
        const char* cornerKeys[] = {"tl", "tr", "br", "bl"};
        const char* edgeKeys[] = {"t", "r", "b", "l"};
        std::optional<qjs::Value> given[4];
        bool anyCorner = false;
        // The corner keys are looked up first, all four, because a single truthy one turns the
        // edge letters off for the whole object: {tl: 8, r: 4} sets only the top left corner.
        for (size_t corner = 0; corner < 4; ++corner) {
            given[corner] = truthyProperty(ctx, value.get(), cornerKeys[corner]);
            anyCorner = anyCorner || given[corner].has_value();
        }
        for (size_t corner = 0; corner < 4; ++corner) {
            // Each edge letter fills the corner at its own index, not both corners of that edge:
            // {t: 6, r: 2} gives top left 6 and top right 2, and leaves the bottom corners alone.
            if (!anyCorner) {
                given[corner] = truthyProperty(ctx, value.get(), edgeKeys[corner]);
            }
            if (given[corner]) {
                corners[corner] = convert(*given[corner]);
            }
        }
        return;
    }
    corners.fill(convert(value));
}

// v0 or v1: four numbers from an array-like of at least four, else zeros.
TeskUiVec4 readParameterVector(JSContext* ctx, JSValueConst parameters, const char* key) {
    const auto value = truthyProperty(ctx, parameters, key);
    if (!value) {
        return {};
    }
    uint32_t length = 0;
    // A negative result means the conversion threw inside the script engine, and the pending
    // exception is raised as a C++ one. A value without a length converts undefined to 0 and so
    // ends as zeros.
    if (JS_ToUint32(ctx, &length, property(ctx, value->get(), "length").get()) < 0) {
        throw qjs::exception(ctx);
    }
    // Nothing is filled in part: a length of 3 gives four zeros, not three numbers and a zero.
    if (length < 4) {
        return {};
    }
    float numbers[4];
    for (uint32_t index = 0; index < 4; ++index) {
        numbers[index] = toFloat(ctx, elementOf(ctx, value->get(), index));
    }
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

// A shader path as text; an absent one is empty.
std::string shaderPath(JSContext* ctx, JSValueConst shader, const char* key) {
    const qjs::Value path = property(ctx, shader, key);
    return path.isUndefined() ? std::string() : toText(ctx, path);
}

void readShader(JSContext* ctx, JSValueConst renderable, AppearanceSettings& appearance) {
    if (auto shader = truthyProperty(ctx, renderable, "shader")) {
        std::string vertex = shaderPath(ctx, shader->get(), "vert");
        std::string fragment = shaderPath(ctx, shader->get(), "frag");
        // Both paths are needed. With one of them empty, neither the shader nor its blend is
        // recorded, and the blend keys are not even read.
        if (!vertex.empty() && !fragment.empty()) {
            appearance.shader.emplace(std::move(vertex), std::move(fragment));
            qjs::Value blend = property(ctx, shader->get(), "blend");
            // A falsy blend, such as 0 or a missing one, hands over to blendMode; a truthy blend
            // wins when both are given.
            if (!isTruthy(ctx, blend)) {
                blend = property(ctx, shader->get(), "blendMode");
            }
            appearance.blend = readBlendMode(ctx, blend.get(), 0);
        }
    }
    // Read whether or not the shader above was usable. Braced initialisers run left to right, so
    // v0 is read before v1, and either one missing becomes zeros.
    if (auto parameters = truthyProperty(ctx, renderable, "shaderParams")) {
        appearance.shaderParams =
            std::array<TeskUiVec4, 2>{readParameterVector(ctx, parameters->get(), "v0"),
                                      readParameterVector(ctx, parameters->get(), "v1")};
    }
}

void readTexture(JSContext* ctx, JSValueConst renderable, AppearanceSettings& appearance) {
    appearance.texture = givenText(ctx, renderable, "texture");
}

void readBox(JSContext* ctx, JSValueConst renderable, BoxSettings& box) {
    box.box = givenBox(ctx, renderable, "aabb").value_or(TeskUiAabb{});
    // A plain 0 is falsy and counts as not given here, so the radii keep their defaults; the same
    // holds for cornerResolution.
    if (auto radii = truthyProperty(ctx, renderable, "cornerRadius")) {
        readCorners(ctx, *radii, box.radii, [&](const qjs::Value& v) { return toFloat(ctx, v); });
    }
    if (auto resolutions = truthyProperty(ctx, renderable, "cornerResolution")) {
        readCorners(ctx, *resolutions, box.resolutions,
                    [&](const qjs::Value& v) { return toInt32(ctx, v); });
    }
    readColourKeys(ctx, renderable, box.colour);
    box.inset = givenFloat(ctx, renderable, "inset");
    readTexture(ctx, renderable, box.appearance);
    readShader(ctx, renderable, box.appearance);
}

// Given unless null or undefined, so 0 counts.
std::optional<float> givenAngle(JSContext* ctx, JSValueConst renderable, const char* key) {
    if (auto value = definedProperty(ctx, renderable, key)) {
        return toFloat(ctx, *value);
    }
    return std::nullopt;
}

void readCircle(JSContext* ctx, JSValueConst renderable, CircleSettings& circle) {
    circle.box = givenBox(ctx, renderable, "aabb").value_or(TeskUiAabb{});
    readColourKeys(ctx, renderable, circle.colour);
    // The field is its own fallback, which keeps the default resolution when the script gives
    // none.
    circle.resolution = givenInt(ctx, renderable, "resolution").value_or(circle.resolution);
    circle.inset = givenFloat(ctx, renderable, "inset");
    circle.start = givenAngle(ctx, renderable, "start");
    circle.end = givenAngle(ctx, renderable, "end");
    readTexture(ctx, renderable, circle.appearance);
    readShader(ctx, renderable, circle.appearance);
}

// A value that is no object (null, undefined, a hole) gives the default frame.
TeskUiSpriteFrame readFrame(JSContext* ctx, const qjs::Value& value) {
    TeskUiSpriteFrame frame{};
    // Set before the early return, so that a default frame is white as well and does not keep the
    // zeros of its initialisation.
    frame.colour = white;
    if (!value.isObject()) {
        return frame;
    }
    if (auto size = givenPoint(ctx, value.get(), "size")) {
        frame.size = {size->x, size->y};
    }
    if (auto origin = givenPoint(ctx, value.get(), "origin")) {
        frame.origin = {origin->x, origin->y};
    }
    frame.textureRect = givenBox(ctx, value.get(), "aabb").value_or(TeskUiAabb{});
    // The flag lets a white that the script asked for be told from the default white.
    frame.hasColour = readColourKeys(ctx, value.get(), frame.colour) ? 1 : 0;
    return frame;
}

void readPanel(JSContext* ctx, JSValueConst renderable, PanelSettings& panel) {
    // Four spellings give 1 and cover gives 2; any other word leaves the default mode in place
    // without an error.
    if (auto mode = givenText(ctx, renderable, "mode")) {
        if (*mode == "sliced" || *mode == "slice" || *mode == "9slice" || *mode == "nine-slice") {
            panel.mode = 1;
        } else if (*mode == "cover") {
            panel.mode = 2;
        }
    }
    readTexture(ctx, renderable, panel.appearance);
    if (auto frame = truthyProperty(ctx, renderable, "frame")) {
        panel.frame = readFrame(ctx, *frame);
    }
    if (auto slice = truthyProperty(ctx, renderable, "slice")) {
        const char* edges[] = {"top", "right", "bottom", "left"};
        std::array<int32_t, 4> insets{};
        for (size_t edge = 0; edge < 4; ++edge) {
            // Negative insets become 0 because they are later cast to unsigned, where -1 would
            // turn into 4294967295. Edges not given are 0 too, so {left: 4} gives 0, 0, 0, 4.
            insets[edge] = std::max(0, givenInt(ctx, slice->get(), edges[edge]).value_or(0));
        }
        panel.slice = insets;
    }
    readShader(ctx, renderable, panel.appearance);
}

void readSprite(JSContext* ctx, JSValueConst renderable, SpriteSettings& sprite) {
    readTexture(ctx, renderable, sprite.appearance);
    // A frames value that is not an array is passed over. The length is taken once, before the
    // first entry, so frames that a getter appends during the loop are not read, and ones it
    // removes come back undefined and become default frames.
    if (auto frames = truthyProperty(ctx, renderable, "frames"); frames && isArray(ctx, *frames)) {
        const uint32_t length =
            boundedLength(ctx, frames->get(), maxFrames, "sprite has more than 65536 frames");
        for (uint32_t index = 0; index < length; ++index) {
            sprite.frames.push_back(readFrame(ctx, elementOf(ctx, frames->get(), index)));
        }
    }
    sprite.frame = givenInt(ctx, renderable, "frame");
    readShader(ctx, renderable, sprite.appearance);
}

void readMesh(JSContext* ctx, JSValueConst renderable, MeshSettings& mesh) {
    readTexture(ctx, renderable, mesh.appearance);
    readShader(ctx, renderable, mesh.appearance);
    if (auto geometry = truthyProperty(ctx, renderable, "geometry")) {
        applyGeometry(ctx, mesh.geometry, geometry->get());
        // Runs after applyGeometry, since it looks at the geometry as it stands once the script's
        // data has been put in.
        checkMeshGeometry(mesh.geometry);
    }
}

// Negative and NaN widths are 0.
float nonNegative(float width) {
    // A comparison with NaN is false, so NaN falls to the 0 branch; std::max(width, 0.0f) would
    // hand the NaN back.
    return width > 0.0f ? width : 0.0f;
}

TeskUiPolylinePoint readPolylinePoint(JSContext* ctx, const qjs::Value& point) {
    TeskUiPolylinePoint result{};
    // A point is either {x, y} or {position: {x, y}}. Only the coordinates come from the inner
    // object; space, width and colour are read from the outer one in both forms.
    qjs::Value base = point;
    if (auto position = truthyProperty(ctx, point.get(), "position")) {
        base = *position;
    }
    result.position = {toFloat(ctx, property(ctx, base.get(), "x")),
                       toFloat(ctx, property(ctx, base.get(), "y"))};
    if (auto space = givenText(ctx, point.get(), "space")) {
        result.space = *space == "world" ? 1 : 0;
    }
    const qjs::Value width = property(ctx, point.get(), "width");
    // Only a real number counts, so the text "3" leaves the point without a width of its own. A
    // width of -2 does count: hasWidth is 1 and the width is 0.
    if (JS_IsNumber(width.get())) {
        result.hasWidth = 1;
        result.width = nonNegative(toFloat(ctx, width));
    }
    result.hasColour = readColourKeys(ctx, point.get(), result.colour) ? 1 : 0;
    // Clears whatever the call may have written, so a point without a colour carries zeros.
    if (result.hasColour == 0) {
        result.colour = {};
    }
    return result;
}

void readPolyline(JSContext* ctx, JSValueConst renderable, PolylineSettings& polyline) {
    if (auto width = givenFloat(ctx, renderable, "width")) {
        polyline.width = nonNegative(*width);
    }
    if (auto space = givenText(ctx, renderable, "widthSpace")) {
        // Any word other than screen gives 0, even a misspelt one; only an absent widthSpace keeps
        // the default.
        polyline.widthSpace = *space == "screen" ? 1 : 0;
    }
    readColourKeys(ctx, renderable, polyline.colour);
    if (auto points = truthyProperty(ctx, renderable, "points"); points && isArray(ctx, *points)) {
        const uint32_t length = boundedLength(ctx, points->get(), maxPolylinePoints,
                                              "polyline has more than 32768 points");
        for (uint32_t index = 0; index < length; ++index) {
            polyline.points.push_back(readPolylinePoint(ctx, elementOf(ctx, points->get(), index)));
        }
    }
}

// Gives the number of the list that holds the word, the first list winning, or 0 for a word in
// neither. For justify, "centre" gives 1, "right" gives 2, and "left" or a misspelling gives 0.
int32_t textNamed(const std::string& text, std::initializer_list<std::string_view> one,
                  std::initializer_list<std::string_view> two) {
    for (std::string_view name : one) {
        if (text == name) {
            return 1;
        }
    }
    for (std::string_view name : two) {
        if (text == name) {
            return 2;
        }
    }
    return 0;
}

// An empty result means the key was not given, which is not the same as 0 for an unlisted word.
// For text, the first makes no native call later, while the second sends 0.
std::optional<int32_t> givenTextNamed(JSContext* ctx, JSValueConst renderable, const char* key,
                                      std::initializer_list<std::string_view> one,
                                      std::initializer_list<std::string_view> two) {
    if (auto text = givenText(ctx, renderable, key)) {
        return textNamed(*text, one, two);
    }
    return std::nullopt;
}

void readText(JSContext* ctx, JSValueConst renderable, TextSettings& text) {
    text.string = givenText(ctx, renderable, "string");
    text.size = givenInt(ctx, renderable, "size");
    // 1 and 1024 pass, 1025 throws. The check stands before the remaining keys are read, and it is
    // what makes the later cast to unsigned hold.
    if (text.size && (*text.size < minTextSize || *text.size > maxTextSize)) {
        throw std::out_of_range("Text size must be from 1 to 1024 pixels");
    }
    text.font = givenText(ctx, renderable, "font");
    text.letterSpacing = givenFloat(ctx, renderable, "letterSpacing");
    text.lineSpacing = givenFloat(ctx, renderable, "lineSpacing");
    // Read into a local first, because the setting is an optional that must stay empty when no
    // colour key is given.
    TeskUiVec4 colour{};
    if (readColourKeys(ctx, renderable, colour)) {
        text.colour = colour;
    }
    text.justify = givenTextNamed(ctx, renderable, "justify", {"center", "centre"}, {"right"});
    text.verticalAlign = givenTextNamed(ctx, renderable, "vAlign", {"center", "centre", "middle"},
                                        {"end", "bottom"});
    text.layoutMode =
        givenTextNamed(ctx, renderable, "layoutMode", {"word-wrap", "wordWrap", "wrap"},
                       {"justify", "justified", "fully-justified"});
    // The second list is empty, so the outcome is 1 for ink and 0 for any other word.
    text.metricsBasis = givenTextNamed(ctx, renderable, "metricsBasis", {"ink"}, {});
    text.box = givenBox(ctx, renderable, "aabb");
    readShader(ctx, renderable, text.appearance);
}

// (min x, min y, max x, max y) of {min, max} or {aabb: {min, max}}; a
// missing corner is the engine's TypeError.
TeskUiParticleFrame readParticleFrame(JSContext* ctx, const qjs::Value& frame) {
    qjs::Value box = frame;
    if (auto aabb = truthyProperty(ctx, frame.get(), "aabb")) {
        box = *aabb;
    }
    const qjs::Value min = property(ctx, box.get(), "min");
    const qjs::Value max = property(ctx, box.get(), "max");
    return {toFloat(ctx, property(ctx, min.get(), "x")), toFloat(ctx, property(ctx, min.get(), "y")),
            toFloat(ctx, property(ctx, max.get(), "x")), toFloat(ctx, property(ctx, max.get(), "y"))};
}

void readParticles(JSContext* ctx, JSValueConst renderable, ParticleSettings& particles) {
    // The settings may sit in a config object or directly on the renderable. The renderable is
    // only borrowed, while a qjs::Value releases what it holds, so JS_DupValue adds the reference
    // that will be released. value_or builds this fallback even when config is given, and the
    // spare reference then goes with the temporary.
    const qjs::Value configuration =
        truthyProperty(ctx, renderable, "config").value_or(qjs::Value(ctx, JS_DupValue(ctx, renderable)));
    Vorel::ParticleScriptConfig::applyModules(ctx, particles.config, configuration, readColour);
    const qjs::Value running = property(ctx, configuration.get(), "running");
    // Only a real boolean counts; a running of 0 or "false" leaves the value that applyModules
    // left.
    if (JS_IsBool(running.get())) {
        particles.config.running = JS_VALUE_GET_BOOL(running.get()) ? 1 : 0;
    }
    particles.texture = givenText(ctx, renderable, "texture");
    if (auto frame = givenInt(ctx, renderable, "frame")) {
        particles.frame = static_cast<uint32_t>(*frame);
    }
    // An unlisted word gives 0 and is dropped here, so the default mode stays; the text settings,
    // by contrast, store that 0. "random" gives 1 and "over-lifetime" gives 2.
    if (auto mode = givenTextNamed(ctx, renderable, "frameMode", {"random"}, {"over-lifetime"}); mode && *mode != 0) {
        particles.frameMode = *mode;
    }
    if (auto frames = truthyProperty(ctx, renderable, "frames"); frames && isArray(ctx, *frames)) {
        const uint32_t length =
            boundedLength(ctx, frames->get(), maxFrames, "particles have more than 65536 frames");
        for (uint32_t index = 0; index < length; ++index) {
            particles.frames.push_back(readParticleFrame(ctx, elementOf(ctx, frames->get(), index)));
        }
    }
}

void readPlacement(JSContext* ctx, JSValueConst renderable, PlacementSettings& placement) {
    placement.position = givenPoint(ctx, renderable, "position");
    placement.origin = givenPoint(ctx, renderable, "origin");
    placement.scale = givenPoint(ctx, renderable, "scale");
    placement.rotation = givenFloat(ctx, renderable, "rotation");
}

} // namespace

void readRenderableDescription(JSContext* ctx, JSValueConst value, RenderableSettings& renderable) {
    // A missing type reads as "none", which matches no branch below and so ends the same way as an
    // unknown word.
    const std::string type = givenText(ctx, value, "type").value_or("none");
    RenderableKind& kind = renderable.kind;
    bool known = true;
    if (type == "box") {
        // emplace destroys the alternative held before and returns the new one with its defaults,
        // so whatever the reader does not set keeps its default.
        readBox(ctx, value, kind.emplace<BoxSettings>());
    } else if (type == "circle") {
        readCircle(ctx, value, kind.emplace<CircleSettings>());
    } else if (type == "panel") {
        readPanel(ctx, value, kind.emplace<PanelSettings>());
    } else if (type == "sprite") {
        readSprite(ctx, value, kind.emplace<SpriteSettings>());
    } else if (type == "mesh") {
        readMesh(ctx, value, kind.emplace<MeshSettings>());
    } else if (type == "polyline") {
        readPolyline(ctx, value, kind.emplace<PolylineSettings>());
    } else if (type == "particles") {
        readParticles(ctx, value, kind.emplace<ParticleSettings>());
    } else {
        // Text is known but not read yet: its reader runs after the placement, so the property
        // reads and errors of text come after those of the placement, unlike the other kinds.
        known = type == "text";
    }
    readPlacement(ctx, value, renderable.placement);
    if (type == "text") {
        readText(ctx, value, kind.emplace<TextSettings>());
    }
    // True for "none" and for unknown words. It is set last, so a throw from a reader leaves the
    // flag as it was.
    renderable.none = !known;
}

} // namespace Module::UserInterfaceInternal
