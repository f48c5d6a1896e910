/*
 * Builds UI elements through the C functions, by window and element id or by renderable handle,
 * and checks the pixels of the frames they produce. The fixture is the window provider for a
 * single window, whose record holds the renderer during a test; SetUp moves it in, drawFrame
 * borrows it for each capture, and TearDown gives it back to the base fixture. Tests that work by
 * handle set a thread scope before registering a renderable and clear it when done. Elements and
 * handles reach the same renderable, so a change made by handle shows in the window's next frame.
 */
#include "FrameFixture.h"

#include "compositor/Window.h"
#include "effects/GpuParticleEmitter.h"
#include "compositor/WindowProvider.h"
#include "native/UiProviderRegistry.h"
#include "native/tesk_ui.h"
#include "native/vorel_renderable.h"
#include "renderer/EmbeddedShaders.h"
#include "renderer/TexturePool.h"
#include "scene/Text.h"
#include "ui/UiRegistry.h"

#include <array>
#include <thread>
#include <vector>

namespace TeskTest {
namespace {

constexpr uint32_t windowId = 1;

// The renderer's window as the compositor would hand it to the UI C
// functions: the record owns the renderer while the test runs.
class UiApiPixelsTest : public FrameFixture, public Vorel::WindowProvider {
protected:
    void SetUp() override {
        // Bring-up works on renderer_, so it has to finish before the renderer moves into the
        // window record.
        bringUpOverBlack();
        window_.id = windowId;
        window_.width = windowWidth;
        window_.height = windowHeight;
        window_.renderer = std::move(renderer_);
        Vorel::setGlobalUiProvider(Vorel::UiProvider{this, &registry_, std::this_thread::get_id(), {}});
    }
    void TearDown() override {
        // The elements go first, while the renderer their resources came from is still in the
        // window. The renderer then returns to renderer_ before the base TearDown runs.
        registry_.clearState();
        Vorel::clearGlobalUiProvider();
        renderer_ = std::move(window_.renderer);
        FrameFixture::TearDown();
    }
    // Ids other than 1 get null, which the tests use as a window that is not there by passing
    // windowId + 1.
    Vorel::Window* getWindow(uint32_t id) override { return id == windowId ? &window_ : nullptr; }

    // A root element covering the box's rectangle, whose renderable is
    // made by the caller.
    int32_t element(TeskUiAabb box) {
        uint32_t root = 0;
        uint32_t id = 0;
        // EXPECT is used because ASSERT can only return from a void function. Creation writes an
        // unsigned id while the other calls take signed ones, hence the casts. Each call makes a
        // root of its own, so two elements never share a parent.
        EXPECT_EQ(tesk_ui_create_element(windowId, &root), 1);
        EXPECT_EQ(tesk_ui_attach_root(windowId, static_cast<int32_t>(root)), 1);
        EXPECT_EQ(tesk_ui_create_element(windowId, &id), 1);
        EXPECT_EQ(tesk_ui_attach(windowId, static_cast<int32_t>(root), static_cast<int32_t>(id)), 1);
        EXPECT_EQ(tesk_ui_set_layout_absolute_aabb(windowId, static_cast<int32_t>(id), box), 1);
        return static_cast<int32_t>(id);
    }
    // Lays out, prepares and draws the window's UI, and reads the frame back.
    CapturedFrame drawFrame() {
        auto ui = registry_.get(windowId);
        // Preparing has to come before drawPrepared, which draws what this step set up.
        ui->prepareAndComputeCombinedHash(1.0);
        ui->drawPrepared(*window_.renderer);
        // captureFrame works on renderer_, so the renderer crosses over for the capture and
        // returns, leaving the window ready for further C calls and another frame.
        renderer_ = std::move(window_.renderer);
        CapturedFrame frame = captureFrame();
        window_.renderer = std::move(renderer_);
        return frame;
    }
    // Adds the three colour channels, so a faint grey edge such as (40, 40, 40), with a sum of
    // 120, does not count.
    static bool lit(const Pixel& pixel) { return pixel[0] + pixel[1] + pixel[2] > 150; }
    // Green and blue between 60 and 120 satisfy neither this test nor whitish: a blended (200, 90,
    // 90) is counted as neither colour.
    static bool reddish(const Pixel& pixel) { return pixel[0] > 120 && pixel[1] < 60 && pixel[2] < 60; }
    static bool whitish(const Pixel& pixel) { return pixel[0] > 120 && pixel[1] > 120 && pixel[2] > 120; }

    // The element's renderable under a handle of the test's own scope.
    uint32_t handleOf(int32_t element) {
        // The scope must be set before registering, so that the handle falls under it and the
        // destructor can clear it.
        vorel_renderable_set_thread_scope(&scope_);
        const VorelRenderableRef shared = registry_.get(windowId)->findElement(element)->renderable;
        return vorel_renderable_register(&shared);
    }
    ~UiApiPixelsTest() override {
        // Runs after TearDown for each test, including those that registered nothing. The thread
        // must not be left pointing at scope_ once the fixture is gone.
        vorel_renderable_clear_scope(&scope_);
        vorel_renderable_clear_thread_scope();
    }

    Vorel::Window window_;
    Vorel::UiRegistry registry_;
    // Only its address matters, as the key of the scope; the value is not used here.
    int scope_ = 0;
};

// A 2 x 2 texture of red, green, blue and white shown 100 pixels wide.
TEST_F(UiApiPixelsTest, ASpriteShowsTheTextureItWasGiven) {
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    window_.renderer->texturePool->create_from_rgba("quads", pixels, 2, 2, false, vkr::TextureSemantic::Colour);
    const int32_t sprite = element({{10, 10}, {110, 110}, {}, {}});
    ASSERT_EQ(tesk_ui_set_renderable_sprite(windowId, sprite), 1);
    // The frame takes the whole 2 x 2 texture and shows it at 100 x 100, so a texel covers 50
    // pixels. From an element at 10 the colours meet at 60, and samples at 30 and 90 stay well
    // clear of that edge.
    ASSERT_EQ(tesk_ui_add_sprite_frame(windowId, sprite, {{100, 100}, {}, {{0, 0}, {2, 2}, {}, {}}, 0, {}}), 1);
    ASSERT_EQ(tesk_ui_set_texture(windowId, sprite, "quads"), 1);
    EXPECT_EQ(tesk_ui_set_texture(windowId, sprite, "missing.png"), 0) << "cannot be loaded";
    // Cleared so that the redraw can be traced to the successful call that follows; giving the
    // texture the sprite already has asks for one too.
    window_.redrawWanted = false;
    ASSERT_EQ(tesk_ui_set_texture(windowId, sprite, "quads"), 1);
    EXPECT_TRUE(window_.redrawWanted);

    const CapturedFrame frame = drawFrame();
    EXPECT_TRUE(pixelNear(frame.at(30, 30), redPixel, 8));
    EXPECT_TRUE(pixelNear(frame.at(90, 30), greenPixel, 8));
    EXPECT_TRUE(pixelNear(frame.at(30, 90), bluePixel, 8));
    EXPECT_TRUE(pixelNear(frame.at(90, 90), {255, 255, 255, 255}, 8));
    EXPECT_TRUE(pixelNear(frame.at(150, 150), blackPixel));

    // Clearing does not hide the sprite: it still fills its rectangle, now in white.
    ASSERT_EQ(tesk_ui_clear_texture(windowId, sprite), 1);
    const CapturedFrame cleared = drawFrame();
    EXPECT_TRUE(pixelNear(cleared.at(30, 30), {255, 255, 255, 255}, 8)) << "the default texture";
}

// The same through the element's renderable registered as a handle: the
// window only lends its texture pool, and no redraw is asked for.
TEST_F(UiApiPixelsTest, ASpriteReachedByHandleShowsTheTextureItWasGiven) {
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    window_.renderer->texturePool->create_from_rgba("quads", pixels, 2, 2, false, vkr::TextureSemantic::Colour);
    const int32_t sprite = element({{10, 10}, {110, 110}, {}, {}});
    ASSERT_EQ(tesk_ui_set_renderable_sprite(windowId, sprite), 1);
    // A local serves as the scope key, so the scope has to be cleared at the end of the test,
    // before this variable goes away.
    int scope = 0;
    vorel_renderable_set_thread_scope(&scope);
    const VorelRenderableRef shared = registry_.get(windowId)->findElement(sprite)->renderable;
    const uint32_t handle = vorel_renderable_register(&shared);
    ASSERT_EQ(vorel_renderable_add_sprite_frame(handle, {{100, 100}, {}, {{0, 0}, {2, 2}, {}, {}}, 0, {}}), 1);
    window_.redrawWanted = false;
    EXPECT_EQ(vorel_renderable_set_texture(handle, windowId, "missing.png"), 0) << "cannot be loaded";
    EXPECT_EQ(vorel_renderable_set_texture(handle, windowId + 1, "quads"), 0) << "no such window";
    ASSERT_EQ(vorel_renderable_set_texture(handle, windowId, "quads"), 1);
    // Unlike tesk_ui_set_texture, the call by handle leaves the flag alone, so a caller who wants
    // the change on screen must ask for the redraw itself.
    EXPECT_FALSE(window_.redrawWanted);

    const CapturedFrame frame = drawFrame();
    EXPECT_TRUE(pixelNear(frame.at(30, 30), redPixel, 8));
    EXPECT_TRUE(pixelNear(frame.at(90, 90), {255, 255, 255, 255}, 8));
    ASSERT_EQ(vorel_renderable_clear_texture(handle), 1);
    const CapturedFrame cleared = drawFrame();
    EXPECT_TRUE(pixelNear(cleared.at(30, 30), {255, 255, 255, 255}, 8)) << "the default texture";
    vorel_renderable_clear_scope(&scope);
    vorel_renderable_clear_thread_scope();
}

// Particles load their texture asset when they draw; text takes none.
TEST_F(UiApiPixelsTest, ParticlesKeepTheirTexturePathAndTextRefusesOne) {
    // The factory has to be in place before the particle renderable is made. It is set on the
    // class and not on an object, so the end of the test resets it to keep later tests unaffected.
    Vorel::ParticleEmitter::installFactory(Vorel::gpuParticleEmitterFactory());
    const int32_t particles = element({{0, 0}, {10, 10}, {}, {}});
    const int32_t text = element({{0, 0}, {10, 10}, {}, {}});
    ASSERT_EQ(tesk_ui_set_renderable_particles(windowId, particles, TeskUiParticleConfig{}), 1);
    ASSERT_EQ(tesk_ui_set_renderable_text(windowId, text), 1);
    // Succeeds for a file that was never loaded, because only the path is stored; the null from
    // the texture pool below confirms it.
    EXPECT_EQ(tesk_ui_set_texture(windowId, particles, "images/not-loaded.png"), 1);
    EXPECT_EQ(tesk_ui_set_texture(windowId, text, "quads"), 0);
    auto ui = registry_.get(windowId);
    // The cast to a reference throws if the element holds another kind of emitter. The reference
    // is used again after the texture is cleared, as clearing keeps the same emitter.
    const auto& emitter = dynamic_cast<const Vorel::GpuParticleEmitter&>(*ui->findElement(particles)->renderable);
    EXPECT_EQ(emitter.getVisualConfig().texture, "images/not-loaded.png");
    EXPECT_EQ(window_.renderer->texturePool->try_get("images/not-loaded.png"), nullptr);
    ASSERT_EQ(tesk_ui_clear_texture(windowId, particles), 1);
    EXPECT_EQ(emitter.getVisualConfig().texture, "");
    Vorel::ParticleEmitter::installFactory({});
}

TEST_F(UiApiPixelsTest, AShaderPairIsLoadedOnceAndDrawsTheElement) {
    // The renderer's own embedded shaders are offered as asset files, so the custom pair must draw
    // the box just as the built-in one does.
    store_.files["/custom.vert.spv"] = {Vorel::EmbeddedShaders::vertex_spv.begin(), Vorel::EmbeddedShaders::vertex_spv.end()};
    store_.files["/custom.frag.spv"] = {Vorel::EmbeddedShaders::fragment_spv.begin(), Vorel::EmbeddedShaders::fragment_spv.end()};
    const int32_t box = element({{20, 20}, {120, 80}, {}, {}});
    const float radii[4] = {0, 0, 0, 0};
    const int32_t resolutions[4] = {1, 1, 1, 1};
    // The 100 x 60 box matches the element's rectangle from (20, 20) to (120, 80), so (70, 50) is
    // its centre and (130, 50) lies 10 pixels beyond its right edge.
    ASSERT_EQ(tesk_ui_set_renderable_box(windowId, box, {{0, 0}, {100, 60}, {}, {}}, radii, resolutions, {1, 0, 0, 1}, 0, 0), 1);
    ASSERT_EQ(tesk_ui_set_shader_paths(windowId, box, "/custom.vert.spv", "/custom.frag.spv", 7), 1);
    EXPECT_EQ(tesk_ui_set_shader_paths(windowId, 99, "/custom.vert.spv", "/custom.frag.spv", 0), 0) << "no element";
    // One missing file is enough to refuse the pair. The frame below is drawn after this failure
    // and must still show the red box.
    EXPECT_EQ(tesk_ui_set_shader_paths(windowId, box, "/none.vert.spv", "/custom.frag.spv", 0), 0);
    EXPECT_EQ(tesk_ui_set_shader_params(windowId, {0, 0, 0, 0}, {0, 0, 0, 0}), 1);

    const CapturedFrame frame = drawFrame();
    EXPECT_TRUE(pixelNear(frame.at(70, 50), redPixel, 8));
    EXPECT_TRUE(pixelNear(frame.at(130, 50), blackPixel));
}

TEST_F(UiApiPixelsTest, TextIsSetInDejaVuSans) {
    const int32_t text = element({{0, 0}, {320, 240}, {}, {}});
    ASSERT_EQ(tesk_ui_set_renderable_text(windowId, text), 1);
    ASSERT_EQ(tesk_ui_set_text_font(windowId, text, "DejaVu Sans"), 1);
    // Addressed by window and font name, without an element, unlike the calls around it.
    ASSERT_EQ(tesk_ui_set_font_options(windowId, "DejaVu Sans", 0, 1), 1);
    ASSERT_EQ(tesk_ui_set_text_size(windowId, text, 64), 1);
    ASSERT_EQ(tesk_ui_set_text_string(windowId, text, "HH"), 1);

    TeskUiTextMetrics metrics{};
    ASSERT_EQ(tesk_ui_measure_text(windowId, text, &metrics), 1);
    // The limits are wide on purpose of the font's exact widths: two capitals at size 64 need more
    // than 60 pixels and less than 200.
    EXPECT_GT(metrics.size.x, 60);
    EXPECT_LT(metrics.size.x, 200);
    EXPECT_GT(metrics.lineAdvance, 64);
    EXPECT_EQ(metrics.lineCount, 1u);
    TeskUiPoint first{}, second{};
    // Caret 1 stands between the two letters and caret 2 behind the last, so the second must lie
    // further right.
    ASSERT_EQ(tesk_ui_get_text_caret_position(windowId, text, 1, &first), 1);
    ASSERT_EQ(tesk_ui_get_text_caret_position(windowId, text, 2, &second), 1);
    EXPECT_GT(second.x, first.x);
    // Starts at a value that is no position in "HH", so a call that wrote nothing could not pass.
    // One pixel left of the last caret still lies over the second letter, but the nearest caret is
    // 2.
    size_t index = 9;
    ASSERT_EQ(tesk_ui_hit_test_text(windowId, text, &index, {second.x - 1, second.y}), 1);
    EXPECT_EQ(index, 2u);

    const CapturedFrame frame = drawFrame();
    int litInside = 0;
    int litOutside = 0;
    for (int y = 0; y < windowHeight; y += 2) {
        for (int x = 0; x < windowWidth; x += 2) {
            // Four extra pixels around the measured size leave room for glyph edges; beyond them
            // not one sampled pixel may be lit.
            const bool inside = x < metrics.size.x + 4 && y < metrics.size.y + 4;
            (inside ? litInside : litOutside) += lit(frame.at(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(litInside, 100) << "two capital H stems and bars";
    EXPECT_EQ(litOutside, 0);
}

// A plugin's text may outlive the window whose renderer lent it its font: the
// text keeps the font, so changing, measuring and releasing it once that
// renderer is gone touch nothing freed (without a texture pool nothing is
// built, but the font still gives its metrics).
TEST_F(UiApiPixelsTest, ARegisteredTextOutlivesTheRendererOfItsFont) {
    int scope = 0;
    vorel_renderable_set_thread_scope(&scope);
    // The lambda's own reference ends when it returns, so from here on the handle alone keeps the
    // text alive. It belongs to no element.
    const uint32_t text = [] {
        const VorelRenderableRef made = std::make_shared<Vorel::Text>();
        return vorel_renderable_register(&made);
    }();
    ASSERT_EQ(vorel_renderable_set_text_font(text, windowId, "DejaVu Sans"), 1);
    ASSERT_EQ(vorel_renderable_set_text_size(text, 64), 1);
    ASSERT_EQ(vorel_renderable_set_text_string(text, "HH"), 1);
    TeskUiTextMetrics before{};
    ASSERT_EQ(vorel_renderable_measure_text(text, &before), 1);

    // The window record stays and is still found, but has no renderer. TearDown later moves the
    // empty pointer back.
    window_.renderer.reset();
    // The refusal leaves the text with the font it had, which the measuring below relies on.
    EXPECT_EQ(vorel_renderable_set_text_font(text, windowId, "DejaVu Sans"), 0) << "no renderer";
    ASSERT_EQ(vorel_renderable_set_text_string(text, "H H"), 1);
    ASSERT_EQ(vorel_renderable_set_text_size(text, 32), 1);
    TeskUiTextMetrics after{};
    ASSERT_EQ(vorel_renderable_measure_text(text, &after), 1);
    EXPECT_GT(after.lineAdvance, 0);
    // Halving the size from 64 to 32 must shrink the line advance, which shows that the metrics
    // were worked out again from the kept font and not left over from before.
    EXPECT_LT(after.lineAdvance, before.lineAdvance);
    vorel_renderable_clear_scope(&scope);
    vorel_renderable_clear_thread_scope();
}

// The shader pair comes from the named window's pool and draws the
// renderable reached by handle: the mask fragment shader discards what its
// first parameter says, so the red box goes until the shader is cleared. A
// pair that cannot be loaded or a window that is not there changes nothing.
TEST_F(UiApiPixelsTest, AShaderPairGivenByHandleDrawsTheRenderable) {
    store_.files["/custom.vert.spv"] = {Vorel::EmbeddedShaders::vertex_spv.begin(), Vorel::EmbeddedShaders::vertex_spv.end()};
    store_.files["/discarding.frag.spv"] = {Vorel::EmbeddedShaders::mask_fragment_spv.begin(),
                                            Vorel::EmbeddedShaders::mask_fragment_spv.end()};
    const int32_t box = element({{20, 20}, {120, 80}, {}, {}});
    const float radii[4] = {0, 0, 0, 0};
    const int32_t resolutions[4] = {1, 1, 1, 1};
    ASSERT_EQ(tesk_ui_set_renderable_box(windowId, box, {{0, 0}, {100, 60}, {}, {}}, radii, resolutions, {1, 0, 0, 1}, 0, 0), 1);
    const uint32_t handle = handleOf(box);
    // The parameters are set ahead of the shader that reads them, so the first frame separates
    // their effect from the shader's.
    ASSERT_EQ(vorel_renderable_set_shader_params(handle, {2, 0, 0, 0}, {0, 0, 0, 0}), 1);
    EXPECT_TRUE(pixelNear(drawFrame().at(70, 50), redPixel, 8)) << "the default shader ignores the parameters";

    window_.redrawWanted = false;
    ASSERT_EQ(vorel_renderable_set_shader_paths(handle, windowId, "/custom.vert.spv", "/discarding.frag.spv", 2), 1);
    // Both refused calls come after the pair was set, so the black pixel below also proves that
    // neither of them put the default shader back.
    EXPECT_EQ(vorel_renderable_set_shader_paths(handle, windowId, "/none.vert.spv", "/discarding.frag.spv", 0), 0);
    EXPECT_EQ(vorel_renderable_set_shader_paths(handle, windowId + 1, "/custom.vert.spv", "/discarding.frag.spv", 0), 0)
        << "no such window";
    EXPECT_FALSE(window_.redrawWanted);
    EXPECT_TRUE(pixelNear(drawFrame().at(70, 50), blackPixel));

    // Only the shader is cleared; the box and its colour are untouched, so the same pixel turns
    // red again.
    ASSERT_EQ(vorel_renderable_clear_shader(handle), 1);
    EXPECT_TRUE(pixelNear(drawFrame().at(70, 50), redPixel, 8));
}

// "HH" in white with its second letter in a red colour area, taken from the
// window's font through the handle; deleting the area whitens it again.
TEST_F(UiApiPixelsTest, ATextGivenItsFontByHandleShowsItsColourAreas) {
    const int32_t element_ = element({{0, 0}, {320, 240}, {}, {}});
    ASSERT_EQ(tesk_ui_set_renderable_text(windowId, element_), 1);
    ASSERT_EQ(tesk_ui_set_font_options(windowId, "DejaVu Sans", 0, 1), 1);
    const uint32_t text = handleOf(element_);
    ASSERT_EQ(vorel_renderable_set_text_font(text, windowId, "DejaVu Sans"), 1);
    ASSERT_EQ(vorel_renderable_set_text_size(text, 64), 1);
    ASSERT_EQ(vorel_renderable_set_text_string(text, "HH"), 1);
    ASSERT_EQ(vorel_renderable_set_text_colour(text, {1, 1, 1, 1}), 1);
    uint32_t area = 0;
    // The end is exclusive: 1 to 2 covers the second letter only, as 0 to 1 would cover the first.
    ASSERT_EQ(vorel_renderable_add_text_colour_area(text, 1, 2, &area, {1, 0, 0, 1}), 1);
    EXPECT_NE(area, 0u);
    // Has room for two entries, so a count of 1 reflects the number of areas and not the size of
    // the array.
    TeskUiTextColourArea listed[2]{};
    size_t count = 0;
    ASSERT_EQ(vorel_renderable_list_text_colour_areas(text, listed, 2, &count), 1);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(listed[0].id, area);
    EXPECT_EQ(listed[0].start, 1u);
    EXPECT_EQ(listed[0].end, 2u);
    TeskUiTextMetrics metrics{};
    ASSERT_EQ(vorel_renderable_measure_text(text, &metrics), 1);
    EXPECT_GT(metrics.size.x, 60);
    EXPECT_LT(metrics.size.x, 200);
    EXPECT_GT(metrics.lineAdvance, 64);
    EXPECT_EQ(metrics.lineCount, 1u);

    // Red and white pixels left and right of the middle of the text.
    const auto colours = [&](const CapturedFrame& frame) {
        std::array<int, 4> counted{}; // white left, red left, white right, red right
        for (int y = 0; y < metrics.size.y + 4; ++y) {
            for (int x = 0; x < metrics.size.x + 4; ++x) {
                // Picks the pair of counters for the pixel's half: white goes to side and red to
                // side + 1, so a red pixel on the right lands in counted[3].
                const int side = x < metrics.size.x / 2 ? 0 : 2;
                counted[side] += whitish(frame.at(x, y)) ? 1 : 0;
                counted[side + 1] += reddish(frame.at(x, y)) ? 1 : 0;
            }
        }
        return counted;
    };
    const std::array<int, 4> coloured = colours(drawFrame());
    EXPECT_GT(coloured[0], 100);
    EXPECT_EQ(coloured[1], 0);
    // Allows a little white right of the middle, less than a tenth of the left count: with 500
    // white pixels on the left, at most 49 here.
    EXPECT_LT(coloured[2], coloured[0] / 10);
    EXPECT_GT(coloured[3], 100);

    ASSERT_EQ(vorel_renderable_delete_text_colour_area(text, area), 1);
    // The id is spent after the first deletion, so a second one finds no area and gives 0.
    EXPECT_EQ(vorel_renderable_delete_text_colour_area(text, area), 0);
    // The first letter was white all along, so only the right half is compared: its white must
    // appear and its red must be gone.
    const std::array<int, 4> whitened = colours(drawFrame());
    EXPECT_GT(whitened[2], 100);
    EXPECT_EQ(whitened[3], 0);
}

} // namespace
} // namespace TeskTest
