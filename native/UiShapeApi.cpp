/*
 * Changes the renderable an element already has instead of replacing it. Each function names the
 * kind it needs, such as Circle or Panel, and passes a callback that works on the renderable as
 * that kind, so one of that kind has to be set on the element first. All but the particle visual
 * go through UiFrame::reshape; that one uses onRenderable and returns its own result.
 */
#include "native/RenderableLooks.h"
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"
#include "scene/Box.h"
#include "scene/Circle.h"
#include "scene/Panel.h"
#include "scene/ParticleEmitter.h"
#include "scene/Sprite.h"

using namespace Vorel;

int tesk_ui_set_circle_colour(uint32_t window, int32_t element, TeskUiVec4 colour) {
    return UiFrame::reshape<Circle>(__func__, window, element,
                                    [&](Circle& circle) { circle.setColor(UiRecords::toColour(colour)); });
}

int tesk_ui_set_box_colour(uint32_t window, int32_t element, TeskUiVec4 colour) {
    return UiFrame::reshape<Box>(__func__, window, element,
                                 [&](Box& box) { box.setColor(UiRecords::toColour(colour)); });
}

int tesk_ui_set_panel_colour(uint32_t window, int32_t element, TeskUiVec4 colour) {
    // This tints the panel as a whole and is separate from the colour a panel frame carries.
    return UiFrame::reshape<Panel>(__func__, window, element,
                                   [&](Panel& panel) { panel.setTintColor(UiRecords::toColour(colour)); });
}

int tesk_ui_set_circle_inset(uint32_t window, int32_t element, float inset) {
    // Takes no flag, unlike the function that makes the circle: the call itself says that the
    // inset is wanted.
    return UiFrame::reshape<Circle>(__func__, window, element, [&](Circle& circle) { circle.setInset(inset); });
}

int tesk_ui_set_circle_start(uint32_t window, int32_t element, float degrees) {
    return UiFrame::reshape<Circle>(__func__, window, element,
                                    [&](Circle& circle) { circle.setStartDegrees(degrees); });
}

int tesk_ui_set_circle_end(uint32_t window, int32_t element, float degrees) {
    return UiFrame::reshape<Circle>(__func__, window, element,
                                    [&](Circle& circle) { circle.setEndDegrees(degrees); });
}

int tesk_ui_set_circle_resolution(uint32_t window, int32_t element, int32_t segments) {
    return UiFrame::reshape<Circle>(__func__, window, element,
                                    [&](Circle& circle) { circle.setResolution(segments); });
}

int tesk_ui_set_circle_rect(uint32_t window, int32_t element, TeskUiAabb rect) {
    // The box is built from the record's min and max alone; its centre and size are not read.
    return UiFrame::reshape<Circle>(__func__, window, element,
                                    [&](Circle& circle) { circle.setRect(UiRecords::toAabb(rect)); });
}

int tesk_ui_set_panel_frame(uint32_t window, int32_t element, TeskUiSpriteFrame frame) {
    // The braces make a list of one, so the frames set before are replaced. toPanelFrame keeps the
    // size as given, even when it is 0.
    return UiFrame::reshape<Panel>(__func__, window, element,
                                   [&](Panel& panel) { panel.replaceFrames({UiRecords::toPanelFrame(frame)}); });
}

int tesk_ui_set_panel_slice(uint32_t window, int32_t element, uint32_t top, uint32_t right,
                            uint32_t bottom, uint32_t left) {
    return UiFrame::reshape<Panel>(__func__, window, element,
                                   [&](Panel& panel) { panel.setEdge(top, right, bottom, left); });
}

int tesk_ui_add_sprite_frame(uint32_t window, int32_t element, TeskUiSpriteFrame frame) {
    // Adds to the frames already there. toSpriteFrame fills a missing size from the texture
    // rectangle: 0 by 0 with a rectangle of 64 by 32 gives a size of 64 by 32.
    return UiFrame::reshape<Sprite>(__func__, window, element,
                                    [&](Sprite& sprite) { sprite.addFrame(UiRecords::toSpriteFrame(frame)); });
}

int tesk_ui_set_sprite_frame(uint32_t window, int32_t element, int32_t frame) {
    return UiFrame::reshape<Sprite>(__func__, window, element, [&](Sprite& sprite) { sprite.setFrame(frame); });
}

int tesk_ui_set_particle_visual(uint32_t window, int32_t element, const char* texturePath,
                                const TeskUiParticleFrame* frames, size_t count, int32_t mode, uint32_t param) {
    // Null frames are accepted only with a count of 0.
    if (!frames && count > 0) {
        return 0;
    }
    return UiFrame::onRenderable<ParticleEmitter>(__func__, window, element, 0, [&](ParticleEmitter& emitter) {
        // A null or empty path keeps the emitter's present texture, so the frames can be changed
        // alone.
        if (texturePath && *texturePath) {
            emitter.setTextureAsset(texturePath);
        }
        // Runs on each call that reaches the emitter, also with a count of 0, so the mode and
        // param are passed on even without frames.
        RenderableLooks::setParticleFrames(emitter, frames, count, mode, param);
        return 1;
    });
}
