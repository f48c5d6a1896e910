/*
 * These functions set the texture, shader, shader parameters and mesh geometry with which elements
 * are drawn. Work that needs the renderer together with an element enters through onRendererUi and
 * looks the element up itself; work on the element alone uses change or onElement, and the
 * window-wide parameters use onRenderer. Failure is 0, except for mesh geometry, where it is -1.
 */
#include "native/RenderableLooks.h"
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"
#include "renderer/ShaderPool.h"
#include "renderer/TexturePool.h"
#include "scene/ParticleEmitter.h"
#include "scene/Sprite.h"
#include "scene/Text.h"

#include <string>

using namespace Vorel;

// Text draws its font's atlas and takes no texture; particles load theirs
// when they are drawn.
int tesk_ui_set_texture(uint32_t window, int32_t element, const char* path) {
    if (!path) {
        return 0;
    }
    return UiFrame::onRendererUi(__func__, window, 0, [&](Window& record, VulkanRenderer& renderer, UserInterface& ui) {
        UiElement* target = ui.findElement(element);
        if (!target || target->renderable->getType() == Renderable::Type::Text) {
            return 0;
        }
        // Emitters are handled before the texture pool is checked, since they only keep the path.
        // A result of 1 therefore does not say that the texture exists.
        if (auto* emitter = dynamic_cast<ParticleEmitter*>(target->renderable.get())) {
            emitter->setTextureAsset(path);
            record.redrawWanted = true;
            return 1;
        }
        if (!renderer.texturePool) {
            return 0;
        }
        RenderableLooks::setPooledTexture(*target->renderable, *renderer.texturePool, path);
        // The flag is set after the change, so the failures above ask for no redraw.
        record.redrawWanted = true;
        return 1;
    });
}

int tesk_ui_clear_texture(uint32_t window, int32_t element) {
    return UiFrame::onRendererUi(__func__, window, 0, [&](Window& record, VulkanRenderer&, UserInterface& ui) {
        UiElement* target = ui.findElement(element);
        if (!target) {
            return 0;
        }
        // Clearing needs no texture pool and, unlike setting, does not turn text away.
        RenderableLooks::clearTexture(*target->renderable);
        record.redrawWanted = true;
        return 1;
    });
}

// The pair is loaded before the element is looked up, so a pair that loads
// stays in the pool even for an unknown element.
int tesk_ui_set_shader_paths(uint32_t window, int32_t element, const char* vertexPath,
                             const char* fragmentPath, int32_t blend) {
    if (!vertexPath || !fragmentPath) {
        return 0;
    }
    return UiFrame::onRendererUi(__func__, window, 0, [&](Window&, VulkanRenderer& renderer, UserInterface& ui) {
        if (!renderer.shader_pool) {
            return 0;
        }
        // The blend mode is part of the load, not a property set on the renderable, so changing it
        // means calling this function again with both paths.
        const vk::ShaderHandle shader = renderer.shader_pool->load(vertexPath, fragmentPath, RenderableLooks::blendModeOf(blend));
        UiElement* target = ui.findElement(element);
        if (!target) {
            return 0;
        }
        target->renderable->setShader(shader);
        return 1;
    });
}

int tesk_ui_clear_shader(uint32_t window, int32_t element) {
    // Only the renderable lets go of its shader; nothing is removed from the shader pool here.
    return UiFrame::change(__func__, window, element, [](UiElement& target) { target.renderable->clearShader(); });
}

int tesk_ui_set_element_shader_params(uint32_t window, int32_t element, TeskUiVec4 a, TeskUiVec4 b) {
    return UiFrame::change(__func__, window, element, [&](UiElement& target) {
        target.renderable->setShaderParameters(UiRecords::toColour(a), UiRecords::toColour(b));
    });
}

int tesk_ui_set_mesh_geometry(uint32_t window, int32_t element, const TeskUiMeshVertex* vertices,
                              size_t vertexCount, const uint16_t* indices, size_t indexCount) {
    // Vertices are required even with a count of 0, while null indices are accepted when their
    // count is 0.
    if (!vertices || (!indices && indexCount > 0)) {
        return -1;
    }
    return UiFrame::onElement(__func__, window, element, -1, [&](UserInterface&, UiElement& target) {
        if (target.renderable->getType() != Renderable::Type::Mesh) {
            return -1;
        }
        // Conversion also validates: with three vertices, index 2 is accepted and 3 is not. On
        // failure the element keeps its previous geometry, because the setter below is not
        // reached.
        auto mesh = UiRecords::toMesh(vertices, vertexCount, indices, indexCount);
        if (!mesh) {
            return -1;
        }
        target.renderable->setModelGeometry(std::move(*mesh));
        return 1;
    });
}

int tesk_ui_set_shader_params(uint32_t window, TeskUiVec4 a, TeskUiVec4 b) {
    return UiFrame::onRenderer(__func__, window, 0, [&](Window&, VulkanRenderer& renderer) {
        // Both default vectors are replaced together, so a caller changing one must pass the other
        // again.
        renderer.default_shader_params = {UiRecords::toColour(a), UiRecords::toColour(b)};
        return 1;
    });
}
