/*
 * Turns a drawable's transform, mesh, colours and shader state into queued draws, and plays
 * key-frame animations on top. The render calls prepare the mesh first; queueDraw then refills a
 * draw the target kept or builds a new DrawCall, while renderLit issues one lit draw per planned
 * light pass. animate writes a separate animation transform and opacity, which getLogicalTransform
 * and getEffectiveOpacity combine with the drawable's own state. Transform stamps let a kept draw
 * skip its matrix, and the content version records visual changes. Colours must be prepared before
 * the mesh is leased, since preparing them may repaint it.
 */
#include "scene/Renderable.h"

#include "app/FloatNarrowing.h"
#include "app/Prefetch.h"
#include "scene/LitPasses.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace Vorel {

namespace {

// Absolute slack per matrix entry: a scale of 1.000005 still counts as 1, a scale of 1.0001 does
// not.
constexpr float snapTolerance = 1e-5f;

// Every entry but the x and y translation within a tolerance of the identity.
bool isPureTranslation(const glm::mat4& m) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // glm stores columns first, so m[3][0] and m[3][1] are the x and y translation; a z
            // translation must still be close to 0.
            if (column == 3 && row < 2) {
                continue;
            }
            const float identity = column == row ? 1.0f : 0.0f;
            // Written as a negated comparison so that a NaN entry fails the test.
            if (!(std::abs(m[column][row] - identity) <= snapTolerance)) {
                return false;
            }
        }
    }
    return true;
}

// Rounds x and y to multiples of one buffer pixel. At scale 2 the step is 0.5, so 10.3 becomes
// 20.6 steps, rounds to 21 and gives 10.5. A scale of 0 or less is treated as 1, which keeps the
// division defined.
void snapTranslation(glm::mat4& m, int bufferScale) {
    const float step = 1.0f / static_cast<float>(std::max(bufferScale, 1));
    m[3][0] = std::round(m[3][0] / step) * step;
    m[3][1] = std::round(m[3][1] / step) * step;
}

// Truncates towards zero within the octave limit; NaN counts as none.
std::int32_t octaveCount(float octaves) {
    if (!(octaves > 0.0f)) {
        return 0;
    }
    // The limit is applied while the value is still a float, because converting a float too large
    // for the integer is undefined. Infinity therefore gives maxOctaves, and 0.7 gives 0.
    return static_cast<std::int32_t>(std::min(octaves, static_cast<float>(Noise::maxOctaves)));
}

} // namespace

Renderable::Renderable(const Type& type)
    : type_(type) {}

Renderable::~Renderable() = default;

// Does work for type Mesh alone. Pending geometry is flushed before the mesh is acquired, so that
// the bounds are measured after the hand-over.
void Renderable::prepare() {
    if (type_ != Type::Mesh) {
        return;
    }
    flushPendingModel();
    const std::shared_ptr<vkr::Model> mesh = acquireModel();
    // The version rises on each prepare for as long as one of these flags stays set.
    if (mesh->cacheInvalid || mesh->indexCacheInvalid || mesh->cacheDestroy) {
        bumpContentVersion();
    }
    // Without this exit an empty mesh would keep the start values below as its bounds, a box whose
    // low corner lies above its high one.
    if (mesh->vertices.empty()) {
        localBounds_ = AABB(Point(), Point());
        return;
    }
    Point low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    // The negated maximum is the lowest float; numeric_limits::min() would be the smallest
    // positive one and would lose negative coordinates.
    Point high(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    for (const vkr::Vertex& vertex : mesh->vertices) {
        // The running value is the first argument, which std::min and std::max return when a
        // comparison is false, so a NaN coordinate leaves the bounds unchanged.
        low = Point(std::min(low.x, vertex.x), std::min(low.y, vertex.y));
        high = Point(std::max(high.x, vertex.x), std::max(high.y, vertex.y));
    }
    localBounds_ = AABB(low, high);
}

// Snapping works on the logical matrix, before any projection is applied, because the step is a
// fraction of a logical unit. Text that is scaled or rotated fails the test and keeps its exact
// position.
glm::mat4 Renderable::composeForDraw(DrawTarget& target, const glm::mat4& parent) const {
    glm::mat4 composed = getLogicalTransform(parent);
    if (type_ == Type::Text && isPureTranslation(composed)) {
        snapTranslation(composed, target.getBufferScale());
    }
    return composed;
}

void Renderable::render(DrawTarget& target, glm::mat4 parent) {
    // A disabled renderable skips prepare as well, so pending geometry is not flushed from here
    // until it is enabled again.
    if (!enabled_) {
        return;
    }
    prepare();
    queueDraw(target, target.getLogicalToNDCTransform(), parent);
}

void Renderable::render(DrawTarget& target, glm::mat4 parent, glm::mat4 projection) {
    if (!enabled_) {
        return;
    }
    prepare();
    queueDraw(target, projection, parent);
}

// Reuses the target's kept draw when it can and otherwise builds a full DrawCall. The braced
// initialiser evaluates its members in written order, which is what puts prepareColours ahead of
// acquireModel; plain function arguments would give no such order.
void Renderable::queueDraw(DrawTarget& target, const glm::mat4& outer, const glm::mat4& parent) {
    if (texture_.get() == nullptr && target.getDefaultTexture() == nullptr) {
        return;
    }
    const bool ownShader = hasOwnPipeline();
    // Kept draws have no place for a custom shader or parameters, so only plain draws ask for one.
    // keepDraw may also return nothing, and the full path below then handles the draw.
    if (!ownShader && !shaderParametersActive_) {
        if (const std::optional<DrawQueue::KeptDraw> kept = target.keepDraw(drawTicket_)) {
            fillKeptDraw(target, *kept, outer, parent);
            return;
        }
    }
    // Built once, in order: the colours are prepared before the mesh is leased.
    DrawCall call{.transform = outer * composeForDraw(target, parent),
                  .tint = prepareColours(!ownShader),
                  .model = acquireModel(),
                  .texture = texture_,
                  .shader = ownShader ? shader_.get() : nullptr,
                  .parameters = shaderParametersActive_
                                    ? std::make_optional(
                                          std::make_pair(shaderParameterA_, shaderParameterB_))
                                    : std::nullopt};
    target.draw(std::move(call));
}

void Renderable::fillKeptDraw(DrawTarget& target, const DrawQueue::KeptDraw& kept,
                              const glm::mat4& outer, const glm::mat4& parent) {
    // A reference into the kept entry: the assignments below change the queued draw in place.
    PendingDraw& draw = kept.draw;
    const std::uint64_t transformStamp = getStateStamp();
    // At rest the animation matrix is a shared one, whatever the stamp; stamps are never 0.
    const std::uint64_t animationStamp = animationAtRest_ ? 0 : getAnimationTransformStamp();
    // Text also snaps to the target's pixel grid, which the origin leaves out.
    if (!kept.reused || type_ == Type::Text ||
        !kept.origin.matches(outer, parent, transformStamp, animationStamp)) {
        // Reached when the stored matrix cannot be reused. If outer, parent and both stamps match
        // those recorded below, the product would come out the same and is skipped.
        draw.mvp = outer * composeForDraw(target, parent);
        kept.origin = DrawOrigin{outer, parent, transformStamp, animationStamp};
    }
    // In order: the colours are prepared before the mesh is leased.
    draw.tint = prepareColours(true);
    // A kept draw of a pass that was never recorded holds no mesh.
    if (!kept.reused || !meshes_.isFront(draw.model)) {
        // The owner holds the lease and the raw pointer refers into it, so the two are replaced
        // together.
        draw.modelOwner = acquireModel();
        draw.model = draw.modelOwner.get();
    }
    if (!kept.reused || !(draw.texture == texture_)) {
        draw.texture = texture_;
    }
}

// Chooses between two ways of colouring. With a uniform colour and a built-in pipeline the tint
// carries colour and opacity over a white mesh, so a fade from 1 to 0.5 changes only the tint.
// Otherwise colour and opacity are painted into the vertices and the tint is white.
const glm::vec4& Renderable::prepareColours(bool builtIn) {
    const std::optional<glm::vec4> uniform = builtIn ? uniformColour() : std::nullopt;
    const bool perDraw = uniform.has_value();
    if (perDraw != coloursPerDraw_) {
        // Set before any repaint, because paintColour and paintOpacity read this flag to decide
        // what the vertices get.
        coloursPerDraw_ = perDraw;
        // Painted again either way: without the colour now, or with it below.
        invalidateAppliedOpacity();
        if (perDraw) {
            refreshVertexColorsWithEffectiveOpacity();
        }
    }
    // After a switch away from the tint the last applied opacity is -1, so an effective opacity
    // from 0 to 1 differs from it and the vertices are painted here.
    if (!perDraw) {
        refreshOpacityIfChanged();
    }
    drawTint_ = perDraw ? *uniform : glm::vec4(1.0f);
    return drawTint_;
}

void Renderable::repaintVertexColours() {
    if (coloursPerDraw_) {
        return;
    }
    refreshVertexColorsWithEffectiveOpacity();
    // Recording the opacity is what makes the next refreshOpacityIfChanged find nothing to do.
    lastAppliedOpacity_ = getEffectiveOpacity();
}

// Unlike repaintVertexColours this leaves the last applied opacity alone, so a draw after an
// opacity change still paints once more.
void Renderable::refreshPaintedColours() {
    if (!coloursPerDraw_) {
        refreshVertexColorsWithEffectiveOpacity();
    }
}

glm::vec4 Renderable::paintColour(const glm::vec4& colour) const {
    return coloursPerDraw_ ? glm::vec4(1.0f) : colour;
}

float Renderable::paintOpacity() const {
    return coloursPerDraw_ ? 1.0f : getEffectiveOpacity();
}

// Evaluates the condition the next queueDraw will use instead of reading coloursPerDraw_, which
// still describes the previous draw if the shader or uniform colour has changed since.
float Renderable::nextDrawPaintOpacity() const {
    return !hasOwnPipeline() && uniformColour() ? 1.0f : getEffectiveOpacity();
}

// A shader handle without a pipeline counts as none: the draw goes through a built-in pipeline and
// passes a null shader.
bool Renderable::hasOwnPipeline() const {
    return shader_ && shader_->pipeline != VK_NULL_HANDLE;
}

void Renderable::refreshOpacityIfChanged() {
    const float effective = getEffectiveOpacity();
    // A NaN never equals itself, so it always refreshes.
    if (effective != lastAppliedOpacity_) {
        refreshVertexColorsWithEffectiveOpacity();
        lastAppliedOpacity_ = effective;
    }
}

// Prepares the mesh once, then sends the same call once per planned pass with only the light
// fields, pass and shader replaced. The logical matrix is used unsnapped, for text too.
void Renderable::renderLit(DrawTarget& target, glm::mat4 parent, glm::mat4 projection,
                           const vkr::SceneLighting& lighting,
                           const std::vector<vkr::PointLightSubmission>& pointLights) {
    if (!enabled_) {
        return;
    }
    prepare();
    // as_const selects the overload that returns the shared default; the other one would allocate
    // a material for a renderable that has none.
    const LitMaterial& material = std::as_const(*this).litMaterial();
    const vk::TextureHandle normal =
        material.normalTexture.key().empty() ? target.getFlatNormalTexture() : material.normalTexture;
    // Lit drawing needs a base texture, its own or the default, and a normal map that resolves;
    // without either nothing is drawn.
    if ((texture_.get() == nullptr && target.getDefaultTexture() == nullptr) ||
        normal.get() == nullptr) {
        return;
    }
    // The lighting programs read the vertex colours.
    prepareColours(false);
    const glm::mat4 logical = getLogicalTransform(parent);
    LitDrawCall call;
    call.transform = projection * logical;
    call.model = acquireModel();
    call.textures = {texture_, normal, material.materialTextures[0],
                     material.materialTextures[1], material.materialTextures[2]};
    call.parameter = material.parameter;
    call.material = litMaterialVector(material);
    // Planning gets the logical matrix and local bounds without the projection, so the passes are
    // chosen in the scene's logical space.
    for (const LitPass& pass :
         planLitPasses(material, logical, getLocalBoundsAABB(), lighting, pointLights)) {
        call.pass = pass.pass;
        call.light = pass.light;
        call.lightColour = pass.lightColour;
        // The pass enumerator doubles as the index into the material's shaders, so the two orders
        // must stay in step.
        call.shader = material.shaders[static_cast<std::size_t>(pass.pass)];
        target.drawLit(call);
    }
}

LitMaterial& Renderable::litMaterial() {
    if (!litMaterial_) {
        litMaterial_ = std::make_unique<LitMaterial>();
    }
    return *litMaterial_;
}

// A reference taken here before a material exists keeps pointing at the shared default, even after
// the other overload has created one.
const LitMaterial& Renderable::litMaterial() const {
    static const LitMaterial unlit;
    return litMaterial_ ? *litMaterial_ : unlit;
}

// The box is the one measured by the last prepare; geometry changed since then is not in it yet.
AABB Renderable::getLocalBoundsAABB() const {
    if (type_ != Type::Mesh) {
        return AABB(Point(), Point());
    }
    return AABB(localBounds_.min, localBounds_.max);
}

AABB Renderable::getGlobalBoundsAABB() const {
    // The qualified name bypasses virtual dispatch, so a derived class that overrides only the
    // local bounds does not change this result. The alignment bounds below do follow such an
    // override.
    return Renderable::getLocalBoundsAABB();
}

AABB Renderable::getContentAlignmentBoundsAABB() const {
    return getLocalBoundsAABB();
}

void Renderable::onElementBoundsChanged(const AABB& /*bounds*/) {}

void Renderable::onElementFillDisabled() {}

// Adding the texture's own counter makes a change to the texture's contents show here, although
// nothing in this object was touched. No texture adds 0.
std::uint64_t Renderable::getContentVersion() const {
    return contentVersion_ + textureVersion();
}

std::uint64_t Renderable::textureVersion() const {
    const vk::Texture* texture = texture_.get();
    return texture != nullptr ? texture->versionCounter : 0;
}

void Renderable::onTextureChanged() {}

// animate calls this after writing the transform but before updating the animation opacity, so an
// override that reads getEffectiveOpacity still sees the previous value.
void Renderable::applyAnimationDerived(const KeyFrame& /*key*/) {}

void Renderable::refreshVertexColorsWithEffectiveOpacity() {}

glm::vec4 Renderable::getBaseColour() const {
    return glm::vec4(1.0f);
}

// With no uniform colour, prepareColours takes the painted path and keeps the tint white.
std::optional<glm::vec4> Renderable::uniformColour() const {
    return std::nullopt;
}

void Renderable::setTexture(vk::TextureHandle texture) {
    // Stored before the hook runs, so an override of onTextureChanged sees the new handle.
    texture_ = std::move(texture);
    onTextureChanged();
    bumpContentVersion();
}

void Renderable::setShader(const vk::ShaderHandle& shader) {
    shader_ = std::make_unique<vk::ShaderHandle>(shader);
    bumpContentVersion();
}

void Renderable::clearShader() {
    shader_.reset();
    bumpContentVersion();
}

const vk::ShaderHandle* Renderable::getShader() const {
    return shader_.get();
}

void Renderable::setShaderParameters(const glm::vec4& a, const glm::vec4& b) {
    shaderParameterA_ = a;
    shaderParameterB_ = b;
    shaderParametersActive_ = true;
    bumpContentVersion();
}

void Renderable::clearShaderParameters() {
    shaderParameterA_ = glm::vec4(0.0f);
    shaderParameterB_ = glm::vec4(0.0f);
    shaderParametersActive_ = false;
    bumpContentVersion();
}

void Renderable::applyKeyShaderParameters(const KeyFrame& key) {
    // A key without the flag leaves the current parameters as they are; it does not clear them.
    if (key.carries(KeyFrame::ShaderParameters)) {
        setShaderParameters(key.shaderParameterA, key.shaderParameterB);
    }
}

const glm::mat4& Renderable::getAnimationTransform() const {
    static const glm::mat4 rest = vk::Transformable().getTransform();
    return animationAtRest_ ? rest : animationTransform_.getTransform();
}

// Read from right to left for a point: the animation applies first, then the own transform, then
// the parent. An animated shift of 10 under an own scale of 2 therefore moves the drawable by 20
// in its parent's space.
glm::mat4 Renderable::getLogicalTransform(const glm::mat4& parent) const {
    return parent * getTransform() * getAnimationTransform();
}

float Renderable::getEffectiveOpacity() const {
    return animationDrivesOpacity_ ? inheritedOpacity_ * animationOpacity_ : inheritedOpacity_;
}

// The version rises only after the hand-off has accepted the update; on false nothing is counted
// and the caller may try again.
bool Renderable::tryUpdateModel(const std::function<void(vkr::Model&)>& writer) {
    if (!meshes_.tryUpdate(writer)) {
        return false;
    }
    bumpContentVersion();
    return true;
}

void Renderable::setModelGeometry(vkr::Model&& geometry) {
    // A false result leaves the version alone; flushPendingModel raises it when pending geometry
    // goes through.
    if (meshes_.setGeometry(std::move(geometry))) {
        bumpContentVersion();
    }
}

bool Renderable::flushPendingModel() {
    if (!meshes_.flushPending()) {
        return false;
    }
    bumpContentVersion();
    return true;
}

std::size_t Renderable::addAnimation(Animation animation) {
    return animations_.add(std::move(animation));
}

Animation* Renderable::getAnimation(std::size_t index) {
    return animations_.get(index);
}

// Builds the key a new animation starts from, out of what is showing now. currentAnimation_ must
// already be the new index, since its flags decide which channels the key carries.
KeyFrame Renderable::dynamicZeroKey(const vk::Transformable& current) const {
    const Animation& animation = *animations_.get(static_cast<std::size_t>(currentAnimation_));
    KeyFrame key;
    key.flags = animation.flags() &
                (KeyFrame::Position | KeyFrame::Origin | KeyFrame::Rotation | KeyFrame::Scale |
                 KeyFrame::Opacity | KeyFrame::ShaderParameters | KeyFrame::Colour);
    key.position = current.getPosition();
    key.origin = current.getOrigin();
    // Keys hold absolute values while the animation transform holds the part on top of the own
    // one, so the two are added. An own rotation of 30 with 15 animated gives 45, and animate
    // later subtracts the 30 again.
    key.rotation = Angle{getRotation().tag,
                         static_cast<double>(narrowToFloat(current.getRotation().value)) +
                             getRotation().value};
    // The same conversion for scale is a product: own 2 times animated 1.5 gives a key of 3, which
    // animate divides by 2.
    key.scale = getScale() * current.getScale();
    key.opacity = animationDrivesOpacity_ ? animationOpacity_ : 1.0f;
    if (shaderParametersActive_) {
        key.shaderParameterA = shaderParameterA_;
        key.shaderParameterB = shaderParameterB_;
    }
    key.colour = getBaseColour();
    return key;
}

// An index of -1 stops the animation; lower values and values past the end are ignored and change
// nothing.
void Renderable::startAnimation(const int& index, const double& now, bool advanceFirst) {
    if (index < -1 || (index >= 0 && static_cast<std::size_t>(index) >= animations_.size())) {
        return;
    }
    // Brings the running animation up to now, so that the pose captured below is the current one
    // and not that of the last frame.
    if (currentAnimation_ >= 0 && advanceFirst) {
        animate(now);
    }
    // Cleared only after the advance above, because animate reads this flag to choose its time.
    sampling_ = false;
    vk::Transformable current;
    current.setOrigin(getOrigin());
    if (currentAnimation_ >= 0) {
        current.setPosition(animationTransform_.getPosition());
        current.setScale(animationTransform_.getScale());
        current.setRotation(animationTransform_.getRotation());
        // animate leaves the origin at its default when nothing turns or scales; the own origin
        // set above then stands.
        if (!(animationTransform_.getOrigin() == Point())) {
            current.setOrigin(animationTransform_.getOrigin());
        }
    }
    currentAnimation_ = index;
    // Stopping leaves the animation transform as it is; the next animate call resets it.
    if (index == -1) {
        return;
    }
    Animation& animation = *animations_.get(static_cast<std::size_t>(index));
    // The captured pose goes in before the restart, so playback begins with its zero key in place.
    if (animation.needsDynamicZero()) {
        animation.setDynamicZeroKeyFrame(dynamicZeroKey(current));
    }
    animation.restart(now);
}

// Only selects the animation and time; the pose changes at the next animate call. A bad index
// keeps the previous state.
void Renderable::sampleAnimation(int index, double time) {
    if (index < 0 || static_cast<std::size_t>(index) >= animations_.size()) {
        return;
    }
    currentAnimation_ = index;
    sampling_ = true;
    sampleTime_ = time;
}

// Also deselects the animation, so one that ran before sampling does not resume and the next
// animate returns to rest.
void Renderable::clearSampling() {
    sampling_ = false;
    currentAnimation_ = -1;
}

Point Renderable::noiseSample(const KeyFrame& key, double time) const {
    Noise& noise = Animation::noise();
    Noise::Settings settings = noise.settings();
    // An unrecognised type name keeps the type the generator already has.
    if (const auto type = Noise::typeFromKey(key.noiseType)) {
        settings.type = *type;
    }
    settings.frequency = key.noiseFrequency;
    settings.octaves = octaveCount(key.noiseOctaves);
    settings.lacunarity = 2.0f;
    settings.gain = 0.5f;
    settings.seed = key.noiseSeed;
    // The generator is obtained through Animation and not owned here, so it is configured on each
    // call, whatever settings it held before.
    noise.configure(settings);
    const double tau = sampling_ ? sampleTime_ : time;
    const float f = key.noiseFrequency;
    // Multiplied as doubles and narrowed afterwards, so that a large time loses as little
    // precision as possible.
    const float x = narrowToFloat(tau * static_cast<double>(key.noiseTimeScale.x));
    const float y = narrowToFloat(tau * static_cast<double>(key.noiseTimeScale.y));
    return {noise.sample(x * f, 0.0f * f), noise.sample(0.0f * f, y * f)};
}

void Renderable::prefetchFrameState() const {
    // The lines of the members a frame reads, not the whole object: an
    // unchanged frame, which reads little of each, would pay for the rest.
    // A transform's stamp and values lead it, so its first line is what a
    // frame reads of a transform at rest.
    prefetchBytes(this, sizeof(void*) + 64);
    // From the type to the texture, which the content version counts.
    const char* const leading = reinterpret_cast<const char*>(&type_);
    // The byte range depends on the declaration order in the class: a member moved behind texture_
    // is no longer fetched here.
    prefetchBytes(leading,
                  static_cast<std::size_t>(reinterpret_cast<const char*>(&texture_ + 1) - leading));
    prefetchBytes(&animationTransform_, 64);
}

void Renderable::prefetchAnimation() const {
    if (currentAnimation_ >= 0) {
        // A running animation's matrix is computed and hashed too.
        prefetchObject(animationTransform_);
        animations_.get(static_cast<std::size_t>(currentAnimation_))->prefetchRunningState();
    }
}

void Renderable::prefetchAnimationKeys() const {
    if (currentAnimation_ >= 0) {
        animations_.get(static_cast<std::size_t>(currentAnimation_))->prefetchSteppedKeys();
    }
}

// Converts a key's absolute scale and rotation into what must be added on top of the own
// transform, then adds noise. Without a current animation it writes the resting values and marks
// them as such.
void Renderable::animate(const double& time) {
    Point position;
    Point scale(1.0f, 1.0f);
    Point origin;
    double rotation = 0.0;
    if (currentAnimation_ < 0) {
        animationTransform_.setOrigin(origin);
        animationTransform_.setPosition(position);
        animationTransform_.setScale(scale);
        animationTransform_.setRotation(Angle{});
        animationAtRest_ = true;
        return;
    }
    const Point ownScale = getScale();
    const Point ownOrigin = getOrigin();
    const float ownRotation = narrowToFloat(getRotation().value);
    Animation& animation = *animations_.get(static_cast<std::size_t>(currentAnimation_));
    const KeyFrame key = sampling_ ? animation.sample(sampleTime_) : animation.apply(time);
    const bool noisy = key.carries(KeyFrame::Noise);
    const bool noiseScales = noisy && key.noiseScaleAmplitude.x + key.noiseScaleAmplitude.y > 0.0f;
    const bool noiseMoves =
        noisy && key.noisePositionAmplitude.x + key.noisePositionAmplitude.y > 0.0f;
    const bool noiseTurns = noisy && key.noiseRotationAmplitude > 0.0f;
    if (key.carries(KeyFrame::Rotation) || key.carries(KeyFrame::Scale) || noiseScales ||
        noiseTurns) {
        // An origin matters only to turning and scaling, so a pure move leaves it at the default.
        origin = key.carries(KeyFrame::Origin) ? key.origin : ownOrigin;
    }
    if (key.carries(KeyFrame::Scale)) {
        // A key scale of 3 over an own scale of 2 stores 1.5, and the product is 3 again. An own
        // scale of 0 would divide by zero, so the key's value is taken as it is.
        scale = Point(ownScale.x != 0.0f ? key.scale.x / ownScale.x : key.scale.x,
                      ownScale.y != 0.0f ? key.scale.y / ownScale.y : key.scale.y);
    }
    if (key.carries(KeyFrame::Position)) {
        position = key.position;
    }
    if (key.carries(KeyFrame::Rotation)) {
        rotation = key.rotation.value - static_cast<double>(ownRotation);
    }
    if (noisy) {
        // One sample serves all three channels, and rotation uses its x part, so turning follows
        // the horizontal motion.
        const Point n = noiseSample(key, time);
        if (noiseMoves) {
            position = position + n * key.noisePositionAmplitude;
        }
        if (noiseScales) {
            // Added after the division, so this noise is relative to the own scale: 0.1 on top of
            // 1 under an own scale of 2 shows as 2.2.
            scale = scale + n * key.noiseScaleAmplitude;
        }
        if (noiseTurns) {
            rotation += static_cast<double>(key.noiseRotationAmplitude * n.x);
        }
    }
    animationTransform_.setOrigin(origin);
    animationTransform_.setPosition(position);
    animationTransform_.setScale(scale);
    animationTransform_.setRotation(Angle{0, rotation});
    animationAtRest_ = false;
    applyAnimationDerived(key);
    // A key without opacity releases the control, and the inherited opacity then applies alone.
    animationDrivesOpacity_ = key.carries(KeyFrame::Opacity);
    animationOpacity_ = animationDrivesOpacity_ ? key.opacity : 1.0f;
}

} // namespace Vorel
