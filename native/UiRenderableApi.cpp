/*
 * Gives a UI element a new renderable: an empty one, a mesh, sprite, text, panel, box, circle,
 * polyline or particles. Each function builds a fresh object, so settings and animations of the
 * old renderable do not carry over. All but the particles go through replaceRenderable; the
 * particle function does the equivalent steps itself, since its factory may yield nothing. Null
 * arrays that would be read are refused before any element is looked up.
 */
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"
#include "scene/Box.h"
#include "scene/Circle.h"
#include "scene/Panel.h"
#include "scene/ParticleEmitter.h"
#include "scene/Polyline.h"
#include "scene/Sprite.h"
#include "scene/Text.h"

#include <array>
#include <memory>

using namespace Vorel;

namespace {

// The element draws what make() gives from now on; its old renderable is
// released, and the new one is told the element's bounds in the next frame.
template <typename Make>
int replaceRenderable(const char* function, uint32_t window, int32_t element, Make&& make) {
    // The object is made inside the callback, so nothing is built unless changeLayout calls back
    // with an element.
    return UiFrame::changeLayout(function, window, element, [&](UiElement& target) {
        target.renderable = make();
        target.reportedBoundsValid = false;
    });
}

// Modes other than 1 and 2 give a stretched panel rather than an error.
Panel::Type panelTypeOf(int32_t mode) {
    switch (mode) {
    case 1:
        return Panel::Type::Sliced;
    case 2:
        return Panel::Type::Cover;
    default:
        return Panel::Type::Stretched;
    }
}

} // namespace

int tesk_ui_set_renderable_none(uint32_t window, int32_t element) {
    // The element gets an empty renderable object, not a null pointer. The function name is taken
    // here and not in the helper, where it would always be the helper's own.
    return replaceRenderable(__func__, window, element,
                             [] { return std::make_shared<Renderable>(Renderable::Type::None); });
}

int tesk_ui_set_renderable_mesh(uint32_t window, int32_t element) {
    return replaceRenderable(__func__, window, element,
                             [] { return std::make_shared<Renderable>(Renderable::Type::Mesh); });
}

int tesk_ui_set_renderable_sprite(uint32_t window, int32_t element) {
    return replaceRenderable(__func__, window, element, [] { return std::make_shared<Sprite>(); });
}

int tesk_ui_set_renderable_text(uint32_t window, int32_t element) {
    return replaceRenderable(__func__, window, element, [] { return std::make_shared<Text>(); });
}

int tesk_ui_set_renderable_panel(uint32_t window, int32_t element, int32_t mode) {
    return replaceRenderable(__func__, window, element,
                             [&] { return std::make_shared<Panel>(panelTypeOf(mode)); });
}

int tesk_ui_set_renderable_box(uint32_t window, int32_t element, TeskUiAabb rect, const float* radii,
                               const int32_t* resolutions, TeskUiVec4 colour, int32_t hasInset,
                               float inset) {
    // Each array must hold four entries; only a null pointer can be noticed here.
    if (!radii || !resolutions) {
        return 0;
    }
    return replaceRenderable(__func__, window, element, [&] {
        auto box = std::make_shared<Box>(UiRecords::toAabb(rect),
                                         std::array<float, 4>{radii[0], radii[1], radii[2], radii[3]},
                                         std::array<int, 4>{resolutions[0], resolutions[1], resolutions[2],
                                                            resolutions[3]},
                                         UiRecords::toColour(colour));
        if (hasInset) {
            box->setInset(inset);
        }
        // Called last, once the rectangle, radii and inset are all in place.
        box->prepare();
        return box;
    });
}

int tesk_ui_set_renderable_circle(uint32_t window, int32_t element, TeskUiAabb rect, TeskUiVec4 colour,
                                  int32_t resolution, int32_t hasInset, float inset, int32_t hasStart,
                                  float startDegrees, int32_t hasEnd, float endDegrees) {
    // Inset, start and end are passed on only when their flag is set. Otherwise the circle keeps
    // its own default, so a 0 in an unflagged argument is not taken for a value.
    return replaceRenderable(__func__, window, element, [&] {
        auto circle = std::make_shared<Circle>(UiRecords::toAabb(rect), UiRecords::toColour(colour), resolution);
        if (hasInset) {
            circle->setInset(inset);
        }
        if (hasStart) {
            circle->setStartDegrees(startDegrees);
        }
        if (hasEnd) {
            circle->setEndDegrees(endDegrees);
        }
        return circle;
    });
}

int tesk_ui_set_renderable_polyline(uint32_t window, int32_t element, int32_t widthSpace,
                                    const TeskUiPolylinePoint* points, size_t count, float width,
                                    TeskUiVec4 colour) {
    // A null array is accepted with a count of 0, which gives a polyline without points.
    if (!points && count > 0) {
        return 0;
    }
    return replaceRenderable(__func__, window, element, [&] {
        auto polyline = std::make_shared<Polyline>(
            width, UiRecords::toColour(colour),
            widthSpace == 1 ? Polyline::WidthSpace::Screen : Polyline::WidthSpace::Local);
        polyline->setPoints(UiRecords::toPolylinePoints(points, count));
        return polyline;
    });
}

// Without an installed emitter factory there are no particles to show.
int tesk_ui_set_renderable_particles(uint32_t window, int32_t element, TeskUiParticleConfig config) {
    // The callback chooses the result here: when no emitter can be made, 0 is returned and the
    // element keeps its old renderable.
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement& target) {
        auto emitter = ParticleEmitter::make(ParticleChannel::Overlay);
        if (!emitter) {
            return 0;
        }
        emitter->setConfig(UiRecords::toParticleConfig(config));
        // The running flag is not part of the converted configuration, so it is acted on here,
        // after the configuration is in place and before the element gets the emitter.
        if (config.running != 0) {
            emitter->start();
        }
        target.renderable = std::move(emitter);
        // The new emitter has not been told any bounds, so the report made to the old renderable
        // must not count.
        target.reportedBoundsValid = false;
        ui.markLayoutDirty(target);
        return 1;
    });
}
