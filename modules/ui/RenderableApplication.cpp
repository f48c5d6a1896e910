/*
 * Turns a parsed renderable description into native calls on one element of one window.
 * applyRenderable goes through applyKind to the applyKindSettings overload for the variant's
 * current alternative, and sets the placement afterwards. A refusal is a message that ends the
 * work at once and is passed up unchanged; native calls made before it are not undone. Settings
 * the script left out are mostly empty optionals, whose calls are skipped.
 */
#include "modules/ui/StagedElementCreation.h"
#include "modules/ui/UiNativeCalls.h"

#include <type_traits>
#include <variant>

namespace Module::UserInterfaceInternal {

namespace {

using Refusal = std::optional<std::string>;

// Results of the appearance calls are not checked: a texture that cannot be
// loaded leaves the element as it is.
void applyTexture(uint32_t window, int32_t element, const AppearanceSettings& appearance) {
    if (appearance.texture) {
        uiNative().setTexture(window, element, appearance.texture->c_str());
    }
}

// The blend travels in the same call as the two paths, so it has no effect without a shader. The
// parameters have a call of their own and are sent even when no shader was given.
void applyShader(uint32_t window, int32_t element, const AppearanceSettings& appearance) {
    if (appearance.shader) {
        uiNative().setShaderPaths(window, element, appearance.shader->first.c_str(),
                                  appearance.shader->second.c_str(), appearance.blend);
    }
    if (appearance.shaderParams) {
        uiNative().setElementShaderParams(window, element, (*appearance.shaderParams)[0],
                                          (*appearance.shaderParams)[1]);
    }
}

Refusal applyKindSettings(uint32_t window, int32_t element, const BoxSettings& box) {
    // Presence goes as its own flag, so an inset of 0 can be told from no inset; the 0.0f only
    // fills the argument when there is none.
    if (uiNative().setRenderableBox(window, element, box.box, box.radii.data(),
                                    box.resolutions.data(), box.colour, box.inset.has_value(),
                                    box.inset.value_or(0.0f)) == 0) {
        return "Failed to create box renderable for createElement";
    }
    applyTexture(window, element, box.appearance);
    applyShader(window, element, box.appearance);
    return std::nullopt;
}

Refusal applyKindSettings(uint32_t window, int32_t element, const CircleSettings& circle) {
    // Inset, start and end each carry a presence flag, so a start angle of 0 differs from no start
    // angle.
    if (uiNative().setRenderableCircle(
            window, element, circle.box, circle.colour, circle.resolution, circle.inset.has_value(),
            circle.inset.value_or(0.0f), circle.start.has_value(), circle.start.value_or(0.0f),
            circle.end.has_value(), circle.end.value_or(0.0f)) == 0) {
        return "Failed to create circle renderable for createElement";
    }
    applyTexture(window, element, circle.appearance);
    applyShader(window, element, circle.appearance);
    return std::nullopt;
}

Refusal applyKindSettings(uint32_t window, int32_t element, const PanelSettings& panel) {
    const UiNativeCalls& c = uiNative();
    if (c.setRenderablePanel(window, element, panel.mode) == 0) {
        return "Failed to create panel renderable for createElement";
    }
    applyTexture(window, element, panel.appearance);
    if (panel.frame) {
        c.setPanelFrame(window, element, *panel.frame);
    }
    if (panel.slice) {
        const auto& s = *panel.slice;
        // The order is top, right, bottom, left. The reader has already raised negative insets to
        // 0, so the casts to unsigned cannot wrap.
        c.setPanelSlice(window, element, static_cast<uint32_t>(s[0]), static_cast<uint32_t>(s[1]),
                        static_cast<uint32_t>(s[2]), static_cast<uint32_t>(s[3]));
    }
    applyShader(window, element, panel.appearance);
    return std::nullopt;
}

Refusal applyKindSettings(uint32_t window, int32_t element, const SpriteSettings& sprite) {
    const UiNativeCalls& c = uiNative();
    if (c.setRenderableSprite(window, element) == 0) {
        return "Failed to create sprite renderable for createElement";
    }
    applyTexture(window, element, sprite.appearance);
    // Frames are added in list order, which gives them their indices, and the current frame is
    // chosen after them so that its index has something to refer to.
    for (const TeskUiSpriteFrame& frame : sprite.frames) {
        c.addSpriteFrame(window, element, frame);
    }
    if (sprite.frame) {
        c.setSpriteFrame(window, element, *sprite.frame);
    }
    applyShader(window, element, sprite.appearance);
    return std::nullopt;
}

Refusal applyKindSettings(uint32_t window, int32_t element, const MeshSettings& mesh) {
    const UiNativeCalls& c = uiNative();
    if (c.setRenderableMesh(window, element) == 0) {
        return "Failed to create mesh renderable for createElement";
    }
    applyTexture(window, element, mesh.appearance);
    applyShader(window, element, mesh.appearance);
    const MeshGeometry& geometry = mesh.geometry;
    // Geometry with neither vertices nor indices makes no call. Vertices alone go with a null
    // index pointer and a count of 0, because data() of an empty vector is not guaranteed to be
    // null.
    if (!geometry.vertices.empty() || !geometry.indices.empty()) {
        c.setMeshGeometry(window, element, geometry.vertices.data(), geometry.vertices.size(),
                          geometry.indices.empty() ? nullptr : geometry.indices.data(),
                          geometry.indices.size());
    }
    return std::nullopt;
}

Refusal applyKindSettings(uint32_t window, int32_t element, const PolylineSettings& polyline) {
    // An empty list still creates the polyline, with a null pointer and a count of 0.
    const bool empty = polyline.points.empty();
    if (uiNative().setRenderablePolyline(
            window, element, polyline.widthSpace, empty ? nullptr : polyline.points.data(),
            polyline.points.size(), polyline.width, polyline.colour) == 0) {
        return "Failed to create polyline renderable for createElement";
    }
    return std::nullopt;
}

Refusal applyKindSettings(uint32_t window, int32_t element, const ParticleSettings& particles) {
    const UiNativeCalls& c = uiNative();
    if (c.setRenderableParticles(window, element, particles.config) == 0) {
        return "Failed to create particle renderable for createElement";
    }
    const bool noFrames = particles.frames.empty();
    // Called even without a texture or frames, since the frame mode and frame index travel in it
    // too. The temporary string from value_or lives until the whole condition is evaluated, so its
    // pointer holds for the call. A refusal here comes after the renderable was created.
    if (c.setParticleVisual(window, element, particles.texture.value_or("").c_str(),
                            noFrames ? nullptr : particles.frames.data(), particles.frames.size(),
                            particles.frameMode, particles.frame) == 0) {
        return "Failed to configure particle texture frames for createElement";
    }
    return std::nullopt;
}

Refusal applyKindSettings(uint32_t window, int32_t element, const TextSettings& text) {
    const UiNativeCalls& c = uiNative();
    if (c.setRenderableText(window, element) == 0) {
        return "Failed to create text renderable for createElement";
    }
    if (text.string) {
        c.setTextString(window, element, text.string->c_str());
    }
    if (text.size) {
        // The reader only lets 1 to 1024 through, so the cast keeps the value.
        c.setTextSize(window, element, static_cast<uint32_t>(*text.size));
    }
    if (text.font) {
        // The font is the one text setting whose absence makes a call of its own instead of none.
        c.setTextFont(window, element, text.font->c_str());
    } else {
        c.setTextDefaultFont(window, element);
    }
    if (text.letterSpacing) {
        c.setTextLetterSpacing(window, element, *text.letterSpacing);
    }
    if (text.lineSpacing) {
        c.setTextLineSpacing(window, element, *text.lineSpacing);
    }
    if (text.colour) {
        c.setTextColour(window, element, *text.colour);
    }
    if (text.justify) {
        c.setTextJustify(window, element, *text.justify);
    }
    if (text.verticalAlign) {
        c.setTextVerticalAlign(window, element, *text.verticalAlign);
    }
    if (text.layoutMode) {
        c.setTextLayoutMode(window, element, *text.layoutMode);
    }
    if (text.metricsBasis) {
        c.setTextMetricsBasis(window, element, *text.metricsBasis);
    }
    if (text.box) {
        c.setTextAabb(window, element, *text.box);
    }
    applyShader(window, element, text.appearance);
    return std::nullopt;
}

Refusal applyKind(uint32_t window, int32_t element, const RenderableSettings& renderable) {
    // The reader sets none for the type "none" and for words it does not know. It fills no
    // alternative then, so a fresh variant is still monostate and the visit below adds nothing.
    if (renderable.none && uiNative().setRenderableNone(window, element) == 0) {
        return "Failed to set none renderable for createElement";
    }
    return std::visit(
        [&](const auto& kind) -> Refusal {
            // There is no applyKindSettings overload for monostate, so the call must be compiled
            // out for it; a plain if would not build.
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, std::monostate>) {
                return std::nullopt;
            } else {
                return applyKindSettings(window, element, kind);
            }
        },
        renderable.kind);
}

// Each part is independent: one that is not given makes no call, so the element keeps what it had.
void applyPlacement(uint32_t window, int32_t element, const PlacementSettings& placement) {
    const UiNativeCalls& c = uiNative();
    if (placement.position) {
        c.setPosition(window, element, TeskUiPoint{placement.position->x, placement.position->y});
    }
    if (placement.origin) {
        c.setOrigin(window, element, TeskUiPoint{placement.origin->x, placement.origin->y});
    }
    if (placement.scale) {
        c.setScale(window, element, TeskUiPoint{placement.scale->x, placement.scale->y});
    }
    if (placement.rotation) {
        c.setRotation(window, element, *placement.rotation);
    }
}

} // namespace

std::optional<std::string> applyRenderable(uint32_t window, int32_t element,
                                           const RenderableSettings& renderable) {
    // The kind goes first, so an element whose renderable was refused is not placed either.
    if (auto refused = applyKind(window, element, renderable)) {
        return refused;
    }
    applyPlacement(window, element, renderable.placement);
    return std::nullopt;
}

} // namespace Module::UserInterfaceInternal
