#pragma once

#include "app/AABB.h"
#include "renderer/Model.h"
#include "renderer/ShaderHandle.h"
#include "renderer/Transformable.h"
#include "scene/Animation.h"
#include "scene/AnimationList.h"
#include "scene/DrawTarget.h"
#include "scene/LitMaterial.h"
#include "scene/MeshHandoff.h"
#include "renderer/Texture.h"
#include "renderer/TextureHandle.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vorel {

// Base of every drawable: its own transform, a transform driven by key-frame
// animations, texture, optional custom shader with two parameter vectors, the
// opacity handed down by the UI tree, a content version that grows with every
// visual change, and a double-buffered mesh. The free mesh is this class with
// type Mesh. Process thread only, except the mesh publishing operations.
class Renderable : public vk::Transformable {
public:
    enum class Type : std::int32_t {
        None = 0,
        Sprite = 1,
        TileMap = 2,
        Panel = 3,
        Text = 4,
        Box = 5,
        Circle = 6,
        Mesh = 7,
        Polyline = 8,
        ParticleEmitter = 9,
    };

    explicit Renderable(const Type& type);
    ~Renderable() override;
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;

    virtual void animate(const double& time);
    // Ask the memory system ahead of time for what a frame's animate,
    // prepare and state hash read, for walks over many renderables whose
    // misses would otherwise come one after another: the renderable's own
    // lines, then (once those arrived) its current animation's running
    // state, then (once that arrived) the keys the animation steps between.
    void prefetchFrameState() const;
    void prefetchAnimation() const;
    void prefetchAnimationKeys() const;
    virtual void prepare();
    virtual void render(DrawTarget& target, glm::mat4 parent);
    virtual void render(DrawTarget& target, glm::mat4 parent, glm::mat4 projection);
    // Draws the mesh once per light pass of the scene (Ambient, then the
    // directional and point lights when the lit material asks for them).
    void renderLit(DrawTarget& target, glm::mat4 parent, glm::mat4 projection,
                   const vkr::SceneLighting& lighting,
                   const std::vector<vkr::PointLightSubmission>& pointLights);
    virtual AABB getLocalBoundsAABB() const;
    virtual AABB getGlobalBoundsAABB() const;
    virtual AABB getContentAlignmentBoundsAABB() const;
    virtual void onElementBoundsChanged(const AABB& bounds);
    virtual void onElementFillDisabled();
    virtual std::uint64_t getContentVersion() const;
    virtual void onTextureChanged();
    virtual void applyAnimationDerived(const KeyFrame& key);
    virtual void refreshVertexColorsWithEffectiveOpacity();
    virtual glm::vec4 getBaseColour() const;
    // The colour all of a shape's vertices share times the effective
    // opacity, or white times the opacity for vertices of several colours;
    // none for a shape that paints no colours. Draws through the built-in
    // pipelines carry it as their tint over a mesh painted without it, so
    // that a change of the colour or the opacity leaves the mesh as it is.
    virtual std::optional<glm::vec4> uniformColour() const;
    // The tint of the last queued draw: the uniform colour while the draws
    // carry it, else white.
    const glm::vec4& getDrawTint() const { return drawTint_; }

    Type getType() const { return type_; }

    // The texture the handle resolves to now; null without one.
    vk::Texture* getTexture() const { return texture_.get(); }
    const vk::TextureHandle& getTextureHandle() const { return texture_; }
    void setTexture(vk::TextureHandle texture);
    void setShader(const vk::ShaderHandle& shader);
    void clearShader();
    const vk::ShaderHandle* getShader() const;
    void setShaderParameters(const glm::vec4& a, const glm::vec4& b);
    void clearShaderParameters();
    bool shaderParametersActive() const { return shaderParametersActive_; }
    const glm::vec4& getShaderParameterA() const { return shaderParameterA_; }
    const glm::vec4& getShaderParameterB() const { return shaderParameterB_; }

    // Made when first asked for to change: most renderables are never lit.
    LitMaterial& litMaterial();
    const LitMaterial& litMaterial() const;

    const glm::mat4& getAnimationTransform() const;
    // Changes whenever the animation transform does (vk::Transformable::getStateStamp).
    std::uint64_t getAnimationTransformStamp() const { return animationTransform_.getStateStamp(); }
    glm::mat4 getLogicalTransform(const glm::mat4& parent) const;

    // Opacity handed down by the UI tree before every prepare and draw.
    void setInheritedOpacity(float opacity) { inheritedOpacity_ = opacity; }
    float getInheritedOpacity() const { return inheritedOpacity_; }
    float getAnimationOpacity() const { return animationOpacity_; }
    bool animationDrivesOpacity() const { return animationDrivesOpacity_; }
    float getEffectiveOpacity() const;
    // Forces the next render to refresh the vertex colours.
    void invalidateAppliedOpacity() { lastAppliedOpacity_ = -1.0f; }
    // Refreshes the vertex colours now, so that the next render, under the
    // same opacity, need not paint them again; nothing while the draws carry
    // the uniform colour.
    void repaintVertexColours();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    std::int32_t getLayer() const { return layer_; }
    void setLayer(std::int32_t layer) { layer_ = layer; }
    const Point& getOffset() const { return offset_; }
    void setOffset(const Point& offset) { offset_ = offset; }

    // Animations: appended only, so indices stay valid.
    std::size_t addAnimation(Animation animation);
    Animation* getAnimation(std::size_t index);
    std::size_t getAnimationCount() const { return animations_.size(); }
    std::int32_t getCurrentAnimation() const { return currentAnimation_; }
    void startAnimation(const int& index, const double& now, bool advanceFirst);
    // Shows an animation's definition at a fixed time until cleared.
    void sampleAnimation(int index, double time);
    void clearSampling();
    bool isSampling() const { return sampling_; }

    // Mesh hand-off.
    vkr::Model* getModel() { return meshes_.front(); }
    std::shared_ptr<vkr::Model> acquireModel() const { return meshes_.acquire(); }
    bool tryUpdateModel(const std::function<void(vkr::Model&)>& writer);
    void setModelGeometry(vkr::Model&& geometry);
    bool flushPendingModel();

    // For visual changes made from outside, such as new animation keys.
    void bumpContentVersion() { ++contentVersion_; }

protected:
    std::uint64_t textureVersion() const;
    // What vertices of the colour are painted with: white while the draws
    // carry the uniform colour.
    glm::vec4 paintColour(const glm::vec4& colour) const;
    // The opacity vertices are painted with: 1 while the draws carry it.
    float paintOpacity() const;
    // The same for the next draw, for a shape that paints before it draws.
    float nextDrawPaintOpacity() const;
    // Refreshes the vertex colours now unless the draws carry the uniform colour.
    void refreshPaintedColours();
    // Applies the shader parameters a key frame carries.
    void applyKeyShaderParameters(const KeyFrame& key);

private:
    // Queues the draw whose matrix is `outer` times the composed one.
    void queueDraw(DrawTarget& target, const glm::mat4& outer, const glm::mat4& parent);
    // Writes what changed since the kept draw was queued, or all of it.
    void fillKeptDraw(DrawTarget& target, const DrawQueue::KeptDraw& kept, const glm::mat4& outer,
                      const glm::mat4& parent);
    // A custom shader with a pipeline draws it.
    bool hasOwnPipeline() const;
    // Paints the mesh for a draw through a built-in pipeline (`builtIn`) or
    // a custom one, which reads the vertex colours alone; the draw's tint.
    const glm::vec4& prepareColours(bool builtIn);
    void refreshOpacityIfChanged();
    glm::mat4 composeForDraw(DrawTarget& target, const glm::mat4& parent) const;
    Point noiseSample(const KeyFrame& key, double time) const;
    KeyFrame dynamicZeroKey(const vk::Transformable& current) const;

    // What every frame reads to draw, prepare and hash comes first, so that
    // a frame of many renderables touches few cache lines of each.
    Type type_;
    bool enabled_ = true;
    bool sampling_ = false;
    bool shaderParametersActive_ = false;
    bool animationDrivesOpacity_ = false;
    // The animation transform holds its initial values (the usual case): its
    // matrix is the shared one of those values and is not read.
    bool animationAtRest_ = true;
    std::int32_t currentAnimation_ = -1;
    float inheritedOpacity_ = 1.0f;
    float animationOpacity_ = 1.0f;
    float lastAppliedOpacity_ = -1.0f;
    // The draws carry the uniform colour; the mesh is painted without it.
    bool coloursPerDraw_ = false;
    glm::vec4 drawTint_{1.0f};
    // Where the last draw through the built-in pipeline was kept.
    DrawTicket drawTicket_;
    // Publications may come from other threads.
    std::atomic<std::uint64_t> contentVersion_{1};
    vk::TextureHandle texture_;
    // Held apart, so that the many renderables without one read one pointer.
    std::unique_ptr<vk::ShaderHandle> shader_;
    MeshHandoff meshes_;
    vk::Transformable animationTransform_;
    AnimationList animations_;
    glm::vec4 shaderParameterA_{0.0f};
    glm::vec4 shaderParameterB_{0.0f};
    double sampleTime_ = 0.0;
    Point offset_;
    std::int32_t layer_ = 0;
    AABB localBounds_;
    std::unique_ptr<LitMaterial> litMaterial_;
};

} // namespace Vorel
