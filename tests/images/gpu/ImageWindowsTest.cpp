/*
 * Runs the C image functions against compositor windows that share one device, and compares what a
 * call leaves in two places: the stored pixels, read back through the BMP encoder, and the texture
 * in a window's pool, read back from the GPU. The fixture owns the renderer and lends it to window
 * A only while a call runs, so readbacks and sprite draws have to come after the call has
 * returned. Calls for window B need no loan. The tests follow a result from its key to the store,
 * the texture and a sprite's picture, and then check that a refused call leaves them all alone.
 */
#include "FrameFixture.h"

#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "images/ImageEncoder.h"
#include "images/tesk_image.h"
#include "renderer/Texture.h"
#include "renderer/TexturePool.h"
#include "scene/RendererDrawTarget.h"
#include "scene/Sprite.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace TeskTest {
namespace {

using Pixels = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Four bytes a pixel, so filled(6, 4, c) has 96 bytes. Since every pixel is equal, the result
// stands for the expected image whatever the row order.
Pixels filled(int width, int height, Rgba pixel) {
    Pixels pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    return pixels;
}

Pixels pngOf(int width, int height, Rgba pixel) {
    // Kept in a local because the encoder is handed only a pointer and the two sides; the bytes
    // have to outlive the call.
    const Pixels pixels = filled(width, height, pixel);
    return *Vorel::encodeImage({pixels.data(), width, height}, "png", 0);
}

// The image functions on two windows of the compositor: A (1) owns the
// fixture's renderer, B (2) a texture pool of its own on the same device;
// window 3 has no renderer. Assets live in memory.
class ImageWindowsTest : public FrameFixture {
protected:
    static constexpr std::uint32_t windowA = 1;
    static constexpr std::uint32_t windowB = 2;
    static constexpr std::uint32_t bare = 3;

    // The base's bring-up runs first, as window B's pool below borrows the device, queue,
    // descriptor pool and set layout of renderer_.
    void SetUp() override {
        bringUpOverBlack();
        store_.files["/rom/blue.png"] = pngOf(4, 4, {0, 0, 255, 255});
        // Half-transparent with channels larger than alpha would allow in premultiplied form, so a
        // straight pixel and a multiplied one can't be mistaken for each other.
        store_.files["/rom/straight.png"] = pngOf(2, 2, {200, 100, 50, 128});
        // One row of 20000 pixels: cheap to encode and decode, yet wide enough for the case that
        // expects a refusal over the device's limit.
        store_.files["/rom/huge.png"] = pngOf(20000, 1, {1, 2, 3, 255});
        // Present in the assets but no image, so the load gets past finding the file and has to
        // fail at decoding it.
        store_.files["/rom/broken.png"] = {'n', 'o', 'p', 'e'};
        for (const std::uint32_t id : {windowA, windowB, bare}) {
            auto& window = compositor_.windows[id];
            window = std::make_unique<Vorel::Window>();
            window->id = id;
        }
        // Only the texture pool of this renderer is filled in. Sharing the device is what lets
        // textureOf read B's textures through the fixture's renderer.
        auto& other = compositor_.windows[windowB]->renderer;
        other = std::make_unique<Vorel::VulkanRenderer>();
        other->texturePool = std::make_unique<vk::TexturePool>(
            store_.assets, renderer_->window_backend->device,
            renderer_->window_backend->physicalDevice, renderer_->window_backend->queue,
            *renderer_->frame_backend, renderer_->default_texture.descriptorPool(),
            renderer_->descriptor_set_layout);
    }
    // The order matters: the GPU must be done with the textures, then B's pool goes while the
    // device and descriptor pool it was built on still exist, and the base, which owns those,
    // comes last.
    void TearDown() override {
        waitForGpu();
        compositor_.windows[windowB]->renderer->texturePool.reset();
        compositor_.windows.clear();
        FrameFixture::TearDown();
    }

    // Runs a call with window A holding the fixture's renderer.
    template <class Call>
    auto onA(Call&& call) {
        // The renderer is moved, not shared, so renderer_ is null until the call returns. A call
        // passed in here must not use renderer_, poolOf(windowA), textureOf or a nested onA.
        window(windowA).renderer = std::move(renderer_);
        // Taken by value before the renderer moves back, so the caller gets a result that no
        // longer depends on who holds it.
        const auto result = call();
        renderer_ = std::move(window(windowA).renderer);
        return result;
    }
    Vorel::Window& window(std::uint32_t id) { return *compositor_.windows.at(id); }
    // Window A's own renderer is empty outside onA, hence the look at renderer_ for A. That makes
    // this usable only between calls, not inside one.
    vk::TexturePool& poolOf(std::uint32_t id) {
        return id == windowA ? *renderer_->texturePool : *window(id).renderer->texturePool;
    }
    // A 6 x 4 gradient of one colour, opaque or translucent.
    static int gradientOf(const char* key, Rgba c) {
        // Bytes become fractions, for example 128 / 255 = 0.502. With the same colour at offsets 0
        // and 1, every position between them has that colour too, so the direction of the line has
        // no influence on the pixels.
        const float r = c[0] / 255.0f, g = c[1] / 255.0f, b = c[2] / 255.0f, a = c[3] / 255.0f;
        const TeskImageGradientStop stops[] = {{0, r, g, b, a}, {1, r, g, b, a}};
        return tesk_image_gradient(windowA, key, "linear", 6, 4, stops, 2, nullptr, 0, nullptr,
                                   false, nullptr, 0);
    }
    // The way to make a source image in a test: it lends window A the renderer, which gradientOf
    // alone doesn't do.
    int solid(const char* key, Rgba c) {
        return onA([&] { return gradientOf(key, c); });
    }
    // Empty when the pool has no texture under the exact key or the readback fails. Compared with
    // expected pixels, either case counts as a mismatch, so callers need no separate check.
    std::optional<Pixels> textureOf(std::uint32_t id, const std::string& key) {
        const vk::Texture* texture = poolOf(id).try_get(key);
        Pixels out;
        if (!texture || !renderer_->read_texture_rgba(*texture, static_cast<int>(texture->width),
                                                      static_cast<int>(texture->height), out))
            return std::nullopt;
        return out;
    }
    // The stored pixels, read through the BMP encoder.
    Pixels stored(const char* key) {
        std::uint8_t* bytes = nullptr;
        std::size_t length = 0;
        // A refused encode gives an empty vector, which differs from the pixels of an image and so
        // fails the comparison at the caller.
        if (!onA([&] { return tesk_image_encode(windowA, key, "bmp", 0, &bytes, &length); }))
            return {};
        // 32-bit BMP: 122 header bytes, then B, G, R, A rows bottom-up.
        const int width = static_cast<int>(bytes[18] | bytes[19] << 8);
        // Width and height are little-endian fields at bytes 18 and 22. The two low bytes of each
        // are enough for sides up to 65535.
        const int height = static_cast<int>(bytes[22] | bytes[23] << 8);
        Pixels pixels(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Turns the rows over: for a 6 x 4 image, y = 0 is the file's row 3 and starts at
                // byte 122 + 3 * 6 * 4 = 194. The next line but one swaps blue and red back.
                const std::uint8_t* p = bytes + 122 + ((height - 1 - y) * width + x) * 4;
                std::uint8_t* q = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
            }
        // The encoder's buffer belongs to the caller and goes back through the API's own release
        // function, after the last pixel has been copied out.
        tesk_image_free_buffer(bytes);
        return pixels;
    }
    // What a sprite of the key shows, 40 x 40 at the top-left corner.
    Pixel spriteShows(Vorel::Sprite& sprite) {
        // Draws a frame of its own on each call, so the answer reflects the texture as it is now.
        // The sampled point (20, 20) is the middle of the square, away from its edges.
        Vorel::RendererDrawTarget target(beginPass());
        sprite.render(target, glm::mat4(1.0f));
        return captureFrame().at(20, 20);
    }

    Tesk::Compositor compositor_{store_.assets};
    // Declared after compositor_, whose address it holds: members are destroyed in reverse order,
    // so the services go before the compositor they point to.
    TeskGlobal::ScopedServices services_{
        TeskGlobal::Services{.assets = &store_.assets, .compositor = &compositor_}};
};

// Five calls write the same key one after another, with images of different sizes and colours,
// while one sprite goes on showing that key.
TEST_F(ImageWindowsTest, EachProducingCallRefreshesTheTextureASpriteShows) {
    ASSERT_EQ(solid("green", {0, 255, 0, 255}), 1);
    ASSERT_EQ(solid("/ram/white", {255, 255, 255, 255}), 1);
    ASSERT_EQ(solid("yellow", {255, 255, 0, 255}), 1);
    ASSERT_EQ(solid("shown", {255, 0, 0, 255}), 1);
    Vorel::Sprite sprite;
    // The handle is taken once and not renewed. Whatever new colour the sprite shows later must
    // have come through the pool's entry for the key, not through another setTexture.
    sprite.setTexture(renderer_->texturePool->handle("/ram/shown"));
    // The unit box spans the whole texture, so the square stays filled whether the image behind it
    // is 4 x 4, 9 x 9 or 3 x 2.
    sprite.frames().push_back({Point(40, 40), Point(), AABB(Point(0, 0), Point(1, 1)), glm::vec4(1)});
    EXPECT_TRUE(pixelNear(spriteShows(sprite), redPixel));

    char out[64];
    // The destination is given as "shown" or as "/ram/shown"; both must lead to the same entry.
    // The expected colours run blue, green, white, yellow, red after an initial red, so a texture
    // left over from the step before would be noticed.
    const struct {
        const char* name;
        std::function<int()> call;
        Pixel shows;
    } steps[] = {
        {"load", [&] { return tesk_image_load(windowA, "/rom/blue.png", "shown", false, 0, out, 64); },
         bluePixel},
        {"resize", [&] { return tesk_image_resize(windowA, "/ram/green", "shown", 9, 9, false, out, 64); },
         greenPixel},
        {"blur", [&] { return tesk_image_blur(windowA, "/ram/white", "/ram/shown", 3, 2, true, out, 64); },
         {255, 255, 255, 255}},
        {"crop", [&] { return tesk_image_crop(windowA, "/ram/yellow", "shown", 1, 1, 3, 2, false, out, 64); },
         {255, 255, 0, 255}},
        {"gradient", [&] { return gradientOf("shown", {255, 0, 0, 255}); }, redPixel},
    };
    for (const auto& step : steps) {
        // A known text in the buffer keeps the previous step's key from passing for this step's
        // answer.
        std::strcpy(out, "untouched");
        EXPECT_EQ(onA(step.call), 1) << step.name;
        // gradientOf passes no result buffer, so there is no key to look at in that step.
        if (std::string_view(step.name) != "gradient") {
            EXPECT_STREQ(out, "/ram/shown") << step.name;
        }
        // Equality holds here because the colours are opaque: multiplying by an alpha of 255
        // changes nothing.
        EXPECT_EQ(textureOf(windowA, "/ram/shown"), stored("/ram/shown")) << step.name;
        EXPECT_TRUE(pixelNear(spriteShows(sprite), step.shows)) << step.name;
    }
    // A source key names the destination when none is given; the result
    // key is cut to the buffer.
    EXPECT_EQ(onA([&] { return tesk_image_blur(windowA, "/ram/green", nullptr, 1, 1, false, out, 6); }), 1);
    // Six bytes hold five characters and the terminator, so "/ram/green" arrives as "/ram/".
    EXPECT_STREQ(out, "/ram/");
    // An empty destination differs from a null one: it is prefixed like other names, which makes
    // "/ram/" itself the key. A null result buffer of length 0 doesn't stop the call.
    EXPECT_EQ(onA([&] { return tesk_image_crop(windowA, "/ram/green", "", 0, 0, 1, 1, false, nullptr, 0); }), 1);
    EXPECT_TRUE(tesk_image_exists("/ram/"));
}

// Each case compares the store with the texture, since the two may differ: loaded colour images
// are stored straight and multiplied for the texture, while gradients are already multiplied in
// the store.
TEST_F(ImageWindowsTest, TexturesPremultiplyStraightPixelsOnceAndPremultipliedOnesNever) {
    ASSERT_EQ(solid("half", {255, 0, 0, 128}), 1);
    // Red 255 at alpha 128 becomes 255 * 128 / 255 = 128. A second multiplication would give about
    // 64, which is how a double one would show.
    const Pixels half = filled(6, 4, {128, 0, 0, 128});
    const Pixels straight = filled(2, 2, {200, 100, 50, 128});
    // The straight pixel times 128 / 255: 200 gives 100.4, 100 gives 50.2 and 50 gives 25.1,
    // rounded to 100, 50 and 25.
    const Pixels multiplied = filled(2, 2, {100, 50, 25, 128});
    // Order counts, as the resize reads what "load as data" stored. Its texture is multiplied
    // although its source's was not: the data semantic of a load isn't passed on to an image made
    // from it.
    const struct {
        const char* name;
        std::function<int()> call;
        const char* key;
        Pixels storedPixels;
        Pixels texture;
    } cases[] = {
        {"gradient", [] { return 1; }, "/ram/half", half, half},
        {"blur of a gradient", [] { return tesk_image_blur(windowA, "/ram/half", "b", 2, 1, false, nullptr, 0); },
         "/ram/b", half, half},
        {"crop of a gradient", [] { return tesk_image_crop(windowA, "/ram/half", "c", 0, 0, 2, 2, false, nullptr, 0); },
         "/ram/c", filled(2, 2, {128, 0, 0, 128}), filled(2, 2, {128, 0, 0, 128})},
        {"load as colour", [] { return tesk_image_load(windowA, "/rom/straight.png", "s0", false, 0, nullptr, 0); },
         "/ram/s0", straight, multiplied},
        {"load with semantic 2", [] { return tesk_image_load(windowA, "/rom/straight.png", "s2", false, 2, nullptr, 0); },
         "/ram/s2", straight, multiplied},
        {"load as data", [] { return tesk_image_load(windowA, "/rom/straight.png", "s1", false, 1, nullptr, 0); },
         "/ram/s1", straight, straight},
        {"resize of a loaded image", [] { return tesk_image_resize(windowA, "/ram/s1", "r", 2, 2, false, nullptr, 0); },
         "/ram/r", straight, multiplied},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(onA(c.call), 1) << c.name;
        EXPECT_EQ(stored(c.key), c.storedPixels) << c.name;
        EXPECT_EQ(textureOf(windowA, c.key), c.texture) << c.name;
    }
}

// The two removals cover separate ground: destroy takes images under /ram/, unload takes other
// textures from the pool. Each must refuse the other's keys.
TEST_F(ImageWindowsTest, DestroyAndUnloadFollowTheKeyRules) {
    // Without a key the load uses "/ram/image". The next two checks show that the existence query
    // takes a key literally and adds no prefix.
    ASSERT_EQ(onA([] { return tesk_image_load(windowA, "/rom/blue.png", nullptr, false, 0, nullptr, 0); }), 1);
    EXPECT_FALSE(tesk_image_exists("image"));
    EXPECT_TRUE(tesk_image_exists("/ram/image"));
    EXPECT_FALSE(tesk_image_exists(nullptr));
    // Without the leading slash this is an ordinary name, not a prefixed key, so it is stored as
    // "/ram/ram/x".
    ASSERT_EQ(solid("ram/x", {1, 2, 3, 255}), 1);
    // Loaded through the pool directly, which gives unload a texture outside /ram/ to remove.
    ASSERT_NE(renderer_->texturePool->load("/rom/blue.png", vkr::TextureSemantic::Colour), nullptr);

    // The rows depend on their order: a repeated unload or destroy returns 0 because the row
    // before it already removed the entry. Destroy also adds the prefix to a bare name, so "image"
    // removes "/ram/image", but it refuses "/usr/x" and "/ram".
    const struct {
        const char* call;
        const char* key;
        int result;
        const char* gone;  // the key whose entry and texture the call removed
    } rows[] = {
        {"unload", "/ram/image", 0, nullptr},
        {"destroy", "/rom/blue.png", 0, nullptr},
        {"destroy", "/usr/x", 0, nullptr},
        {"destroy", "/ram", 0, nullptr},
        {"destroy", "", 0, nullptr},
        {"destroy", nullptr, 0, nullptr},
        {"unload", "", 0, nullptr},
        {"unload", "/rom/blue.png", 1, "/rom/blue.png"},
        {"unload", "/rom/blue.png", 0, nullptr},
        {"destroy", "image", 1, "/ram/image"},
        {"destroy", "/ram/image", 0, nullptr},
        {"destroy", "ram/x", 1, "/ram/ram/x"},
    };
    bool imageDestroyed = false;
    for (const auto& row : rows) {
        const std::string name = std::string(row.call) + " " + (row.key ? row.key : "NULL");
        // Cleared before each row, so that the flag afterwards tells about this call alone: a
        // redraw is wanted exactly when something was removed.
        window(windowA).redrawWanted = false;
        const int result = onA([&] {
            return std::string_view(row.call) == "unload" ? tesk_image_unload(windowA, row.key)
                                                          : tesk_image_destroy(windowA, row.key);
        });
        EXPECT_EQ(result, row.result) << name;
        EXPECT_EQ(window(windowA).redrawWanted, row.result == 1) << name;
        if (row.gone) {
            EXPECT_FALSE(tesk_image_exists(row.gone)) << name;
            EXPECT_EQ(renderer_->texturePool->try_get(row.gone), nullptr) << name;
        }
        // Stays true once set. Up to that row, each call, refused or not, has to leave
        // "/ram/image" in both the store and the pool.
        imageDestroyed = imageDestroyed || (row.gone && std::string_view(row.gone) == "/ram/image");
        if (!imageDestroyed) {
            EXPECT_NE(renderer_->texturePool->try_get("/ram/image"), nullptr) << name;
            EXPECT_TRUE(tesk_image_exists("/ram/image")) << name;
        }
    }
}

// Stored images are shared by the windows while textures belong to one window's pool. The calls
// for B run without onA, since B has its own renderer.
TEST_F(ImageWindowsTest, AnImageMadeForOneWindowIsUsedByAnother) {
    ASSERT_EQ(solid("shared", {0, 0, 255, 255}), 1);
    char out[64];
    EXPECT_EQ(tesk_image_resize(windowB, "/ram/shared", "copy", 3, 3, false, out, 64), 1);
    EXPECT_EQ(textureOf(windowB, "/ram/copy"), filled(3, 3, {0, 0, 255, 255}));
    // The result is uploaded only for the window that asked, and using an image as a source
    // uploads nothing for B.
    EXPECT_EQ(poolOf(windowA).try_get("/ram/copy"), nullptr);
    EXPECT_EQ(poolOf(windowB).try_get("/ram/shared"), nullptr);
    // Read for B; an 8-byte buffer gets the first seven digits.
    std::strcpy(out, "untouched");
    EXPECT_EQ(tesk_image_perceptual_hash(windowB, "/ram/shared", "dhash", out, 8), 1);
    // In an image of one colour no pixel differs from its neighbour, so a difference hash has no
    // bit set and its digits are zeros.
    EXPECT_STREQ(out, "0000000");
    // Destroyed for B, which has no texture of it: the entry goes, A's texture stays.
    EXPECT_EQ(tesk_image_destroy(windowB, "/ram/shared"), 1);
    EXPECT_FALSE(tesk_image_exists("/ram/shared"));
    EXPECT_EQ(textureOf(windowA, "/ram/shared"), filled(6, 4, {0, 0, 255, 255}));
    // A's texture still exists, but sources are read from the store, where the entry is gone.
    EXPECT_EQ(tesk_image_resize(windowB, "/ram/shared", "again", 3, 3, false, out, 64), 0);
}

// Runs each refused call with the same four witnesses: result buffer, store, texture pool and
// redraw flag.
TEST_F(ImageWindowsTest, EveryFailureReturnsZeroAndChangesNothing) {
    ASSERT_EQ(solid("base", {10, 20, 30, 255}), 1);
    // A copy taken before the calls, for the comparison at the end. The source is 6 x 4, so x = 6
    // and y = 4 in the crop rows are the first positions outside it.
    const Pixels base = *textureOf(windowA, "/ram/base");
    // Valid stops, so that a gradient row fails for the one argument it gets wrong.
    const TeskImageGradientStop stops[] = {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}};
    // Start and end of the line coincide here; in the next array the radius is 0.
    const float flat[] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float noRadius[] = {0.5f, 0.5f, 0};
    char out[32];
    const auto gradient = [&](std::uint32_t id, const char* type, int w, int h,
                              const TeskImageGradientStop* s, std::size_t count,
                              const float* values, std::size_t valueCount) {
        return tesk_image_gradient(id, "out", type, w, h, s, count, values, valueCount, nullptr,
                                   false, out, sizeof out);
    };
    // Two size limits are told apart: 60000 is too long a side, while 16384 x 16384 is refused for
    // its bytes, 16384 * 16384 * 4 = 1 GiB. Hash names are matched with their case, and sources
    // need their full key, unlike destinations.
    const struct {
        const char* name;
        std::function<int()> call;
    } failures[] = {
        {"load NULL path", [&] { return tesk_image_load(windowA, nullptr, "out", false, 0, out, 32); }},
        {"load empty path", [&] { return tesk_image_load(windowA, "", "out", false, 0, out, 32); }},
        {"load missing asset", [&] { return tesk_image_load(windowA, "/rom/none.png", "out", false, 0, out, 32); }},
        {"load undecodable", [&] { return tesk_image_load(windowA, "/rom/broken.png", "out", false, 0, out, 32); }},
        {"load beyond the device", [&] { return tesk_image_load(windowA, "/rom/huge.png", "out", false, 0, out, 32); }},
        {"load unknown window", [&] { return tesk_image_load(99, "/rom/blue.png", "out", false, 0, out, 32); }},
        {"load window without renderer", [&] { return tesk_image_load(bare, "/rom/blue.png", "out", false, 0, out, 32); }},
        {"gradient NULL type", [&] { return gradient(windowA, nullptr, 4, 4, stops, 2, nullptr, 0); }},
        {"gradient unknown type", [&] { return gradient(windowA, "conic", 4, 4, stops, 2, nullptr, 0); }},
        {"gradient width 0", [&] { return gradient(windowA, "linear", 0, 4, stops, 2, nullptr, 0); }},
        {"gradient height -1", [&] { return gradient(windowA, "linear", 4, -1, stops, 2, nullptr, 0); }},
        {"gradient NULL stops", [&] { return gradient(windowA, "linear", 4, 4, nullptr, 2, nullptr, 0); }},
        {"gradient one stop", [&] { return gradient(windowA, "linear", 4, 4, stops, 1, nullptr, 0); }},
        {"gradient degenerate line", [&] { return gradient(windowA, "linear", 4, 4, stops, 2, flat, 4); }},
        {"gradient zero radius", [&] { return gradient(windowA, "radial", 4, 4, stops, 2, noRadius, 3); }},
        {"gradient beyond the device", [&] { return gradient(windowA, "linear", 60000, 60000, stops, 2, nullptr, 0); }},
        {"gradient too large to upload", [&] { return gradient(windowA, "linear", 16384, 16384, stops, 2, nullptr, 0); }},
        {"gradient window without renderer", [&] { return gradient(bare, "linear", 4, 4, stops, 2, nullptr, 0); }},
        {"resize NULL source", [&] { return tesk_image_resize(windowA, nullptr, "out", 4, 4, false, out, 32); }},
        {"resize unprefixed source", [&] { return tesk_image_resize(windowA, "base", "out", 4, 4, false, out, 32); }},
        {"resize width 0", [&] { return tesk_image_resize(windowA, "/ram/base", "out", 0, 4, false, out, 32); }},
        {"resize beyond the device", [&] { return tesk_image_resize(windowA, "/ram/base", "out", 60000, 60000, false, out, 32); }},
        {"resize unknown window", [&] { return tesk_image_resize(99, "/ram/base", "out", 4, 4, false, out, 32); }},
        {"blur radius 0", [&] { return tesk_image_blur(windowA, "/ram/base", "out", 0, 1, false, out, 32); }},
        {"blur passes 0", [&] { return tesk_image_blur(windowA, "/ram/base", "out", 1, 0, false, out, 32); }},
        {"blur empty source", [&] { return tesk_image_blur(windowA, "", "out", 1, 1, false, out, 32); }},
        {"crop at the width", [&] { return tesk_image_crop(windowA, "/ram/base", "out", 6, 0, 2, 2, false, out, 32); }},
        {"crop below the height", [&] { return tesk_image_crop(windowA, "/ram/base", "out", 0, 4, 2, 2, false, out, 32); }},
        {"crop width 0", [&] { return tesk_image_crop(windowA, "/ram/base", "out", 0, 0, 0, 2, false, out, 32); }},
        {"crop missing source", [&] { return tesk_image_crop(windowA, "/ram/none", "out", 0, 0, 2, 2, false, out, 32); }},
        {"hash NULL buffer", [&] { return tesk_image_perceptual_hash(windowA, "/ram/base", nullptr, nullptr, 32); }},
        {"hash empty buffer", [&] { return tesk_image_perceptual_hash(windowA, "/ram/base", nullptr, out, 0); }},
        {"hash PHASH", [&] { return tesk_image_perceptual_hash(windowA, "/ram/base", "PHASH", out, 32); }},
        {"hash empty name", [&] { return tesk_image_perceptual_hash(windowA, "/ram/base", "", out, 32); }},
        {"hash unprefixed key", [&] { return tesk_image_perceptual_hash(windowA, "base", nullptr, out, 32); }},
        {"hash window without renderer", [&] { return tesk_image_perceptual_hash(bare, "/ram/base", nullptr, out, 32); }},
    };
    for (const auto& failure : failures) {
        std::strcpy(out, "untouched");
        // Reset for each row, or one stray redraw would be reported for all the rows after it.
        window(windowA).redrawWanted = false;
        EXPECT_EQ(onA(failure.call), 0) << failure.name;
        EXPECT_STREQ(out, "untouched") << failure.name;
        EXPECT_FALSE(tesk_image_exists("/ram/out")) << failure.name;
        EXPECT_EQ(renderer_->texturePool->try_get("/ram/out"), nullptr) << failure.name;
        EXPECT_FALSE(window(windowA).redrawWanted) << failure.name;
    }
    for (const char* format : {"PNG", "", "gif"}) {
        std::uint8_t sentinel = 0;
        // Starts as a non-null pointer and a length of 99, so the checks prove that a failed
        // encode clears both. This differs from the text buffers above, which a failure leaves as
        // they were.
        std::uint8_t* bytes = &sentinel;
        std::size_t length = 99;
        EXPECT_EQ(onA([&] { return tesk_image_encode(windowA, "/ram/base", format, 90, &bytes, &length); }), 0);
        EXPECT_EQ(bytes, nullptr) << format;
        EXPECT_EQ(length, 0u) << format;
    }
    std::size_t length = 0;
    EXPECT_EQ(onA([&] { return tesk_image_encode(windowA, "/ram/base", nullptr, 0, nullptr, &length); }), 0);
    // Checked once after all the failures: neither the source's texture nor its stored pixels may
    // have changed.
    EXPECT_EQ(textureOf(windowA, "/ram/base"), base);
    EXPECT_EQ(stored("/ram/base"), base);
}

// Only the return value, the size and, for the first blur, the uniform colour are fixed here. That
// the test ends at all shows that the passes are not all carried out.
TEST_F(ImageWindowsTest, PassesAndRadiiBeyondWhatChangesABlurAnswerWithTheConvergedImage) {
    const TeskImageGradientStop stops[] = {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}};
    ASSERT_EQ(onA([&] {
                  return tesk_image_gradient(windowA, "ramp", "linear", 40, 30, stops, 2, nullptr,
                                             0, nullptr, false, nullptr, 0);
              }),
              1);
    // A billion passes stop once every channel is uniform.
    ASSERT_EQ(onA([] { return tesk_image_blur(windowA, "/ram/ramp", "endless", 1, 1000000000, false, nullptr, 0); }), 1);
    const Pixels endless = stored("/ram/endless");
    ASSERT_EQ(endless.size(), 40u * 30 * 4);
    // The first pixel serves as the expected colour for the whole image, which tests uniformity
    // without fixing what the colour is.
    EXPECT_EQ(endless, filled(40, 30, {endless[0], endless[1], endless[2], endless[3]}));
    EXPECT_EQ(textureOf(windowA, "/ram/endless"), endless);
    // The largest int as a radius: a width of 2 * radius + 1 would no longer fit an int, so this
    // also covers the handling of the range.
    ASSERT_EQ(onA([] { return tesk_image_blur(windowA, "/ram/ramp", "widest", INT_MAX, 1000000000, false, nullptr, 0); }), 1);
    EXPECT_EQ(stored("/ram/widest").size(), 40u * 30 * 4);
}

} // namespace
} // namespace TeskTest
