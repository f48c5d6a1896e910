#include "FrameFixture.h"
#include "LightingShaders.h"

#include "scene/Box.h"
#include "scene/RendererDrawTarget.h"

namespace TeskTest {
namespace {

// Lit renderables on a renderer that built its lighting with the device.
class LitPixelsTest : public FrameFixture {
protected:
    void SetUp() override {
        LightingShaders::addTo(store_);
        openWindow();
        renderer_->assets = &store_.assets;
        renderer_->set_scene_lighting_enabled(true);
        ASSERT_TRUE(initialize().ok());
        renderer_->set_clear_color(0, 0, 0, 1);
        target_.emplace(beginPass());
    }

    std::optional<Vorel::RendererDrawTarget> target_;
};

TEST_F(LitPixelsTest, AmbientDirectionalAndPointLightsAddUp) {
    vkr::SceneLighting scene;
    scene.ambientColour = {1, 0, 0};
    scene.ambientIntensity = 0.5f;
    scene.directionalEnabled = true;
    scene.directionalDirection = {0, 0, 1};
    scene.directionalColour = {0, 1, 0};
    scene.directionalIntensity = 1.0f;
    vkr::PointLightSubmission light;
    light.position = {40, 60};
    light.range = 30;
    light.colour = {0, 0, 1};
    light.intensity = 1;
    Vorel::Box lit(AABB(Point(20, 20), Point(120, 100)), 0.0f, 1, glm::vec4(1));
    lit.litMaterial().lightingEnabled = true;
    Vorel::Box unlit(AABB(Point(150, 20), Point(250, 100)), 0.0f, 1, glm::vec4(1));
    for (Vorel::Box* box : {&lit, &unlit})
        box->renderLit(*target_, glm::mat4(1.0f), renderer_->getLogicalToNDCTransform(), scene,
                       {light});
    const CapturedFrame frame = captureFrame();
    // Half red ambient light (188 once encoded), full green from the
    // flat normal facing the light, and blue fading out from the point light.
    const struct {
        int x, y;
        Pixel expected;
    } probes[] = {
        {100, 60, {188, 255, 0, 255}},
        {40, 60, {188, 255, 255, 255}},
        {55, 60, {188, 255, 188, 255}},
        // Unlit: the base colour as it is.
        {200, 60, {255, 255, 255, 255}},
        {135, 60, {0, 0, 0, 255}},
    };
    for (const auto& probe : probes)
        EXPECT_TRUE(pixelNear(frame.at(probe.x, probe.y), probe.expected, 3))
            << probe.x << ", " << probe.y;
}

} // namespace
} // namespace TeskTest
