/*
 * Drives the renderer's texture pool on a Vulkan device and checks what ends up in GPU memory, in
 * the pool's cache and with its listeners. A test starts with bringUp, which may arm faults that
 * make a counted Vulkan call fail, then creates, streams or loads textures by key and reads their
 * bytes back for comparison with the source. Pointers from the pool, handles that follow a key,
 * descriptor set counts and submission serials show whether a texture was reused, replaced,
 * retired or dropped. The fault tests depend on how many submits, waits, buffers and allocations
 * bring-up makes, so a change there shifts their counts. The last tests take the same path through
 * font atlas pages, with immediate and deferred uploads, and through a full cleanup and second
 * initialize.
 */
#include "MemoryAssets.h"
#include "RendererFixture.h"
#include "renderer/Font.h"
#include "renderer/DeviceMemory.h"
#include "renderer/ImageClear.h"
#include "renderer/MipLevelBarrier.h"
#include "renderer/OneShotCommands.h"
#include "renderer/Texture.h"
#include "renderer/TexturePool.h"
#include "renderer/UploadPixels.h"
#include "tests/support/images/PngBytes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace TeskTest {
namespace {

using Pixels = std::vector<std::uint8_t>;
using vkr::TextureSemantic;

// A width x height image whose every pixel differs from its neighbours.
Pixels pattern(int width, int height, std::uint8_t alpha = 255) {
    // Sized first and written by index: GCC 12 warns wrongly (stringop-overflow)
    // about inserting into an empty vector in optimised builds.
    Pixels pixels(static_cast<std::size_t>(width) * height * 4);
    // Runs over the bytes in row order, four per pixel. The casts wrap at 256: x = 7 gives red
    // 287, stored as 31, so red still differs between horizontal neighbours.
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (const std::uint8_t value : {static_cast<std::uint8_t>(40 * x + 7),
                                             static_cast<std::uint8_t>(50 * y + 3),
                                             static_cast<std::uint8_t>(x * y + 90), alpha})
                pixels[at++] = value;
    return pixels;
}

// Wraps raw RGBA bytes as a PNG file, so that the asset tests go through the pool's decoder.
Pixels png(const Pixels& rgba, int width, int height) {
    return TeskTest::pngBytes(rgba, width, height);
}

::testing::AssertionResult throwsWith(const std::function<void()>& call,
                                      const std::string& message) {
    // Only std::runtime_error and types derived from it are caught; another exception leaves the
    // helper and fails the test in GoogleTest itself.
    try {
        call();
    } catch (const std::runtime_error& error) {
        // A substring is enough, so callers can leave out parts that vary, such as the device's
        // own limit.
        if (std::string(error.what()).find(message) != std::string::npos)
            return ::testing::AssertionSuccess();
        // Reports the actual text, because a wrong message usually means that another step failed
        // than the one intended.
        return ::testing::AssertionFailure() << "threw \"" << error.what() << "\"";
    }
    return ::testing::AssertionFailure() << "no exception";
}

// Fixture for the texture tests: it brings up a renderer over in-memory assets and holds helpers
// that read texture bytes back or fill a target. Files for a test go into store_, and pool_ can be
// used only after bringUp.
class TextureTest : public RendererFixture {
protected:
    // Faults are handed over when the window opens, before initialize, so their call counts
    // include what bring-up itself does. The ASSERTs here return from bringUp alone; the test body
    // would still go on after a failure.
    void bringUp(const std::string& faults = {}) {
        openWindow(faults);
        renderer_->assets = &store_.assets;
        // Mipmap blits compile programs in the driver: slow on a loaded machine.
        renderer_->frame_backend->oneShotTimeoutNs = 120'000'000'000ull;
        ASSERT_TRUE(initialize().ok());
        pool_ = renderer_->texturePool.get();
        ASSERT_NE(pool_, nullptr);
    }
    // One mip level of an uploaded texture, rows tightly packed.
    Pixels readLevel(const vk::Texture& texture, std::uint32_t level) {
        // Unlike readBack, this records its own copy, so that it can reach mip levels below the
        // first.
        const VkDevice device = renderer_->window_backend->device;
        // Each level halves the side and rounds down, but never below 1: a side of 1500 is 187 at
        // level 3 and 1 at level 10, and stays 1 after that.
        const int width = std::max(texture.width >> level, 1);
        const int height = std::max(texture.height >> level, 1);
        const VkDeviceSize bytes = static_cast<VkDeviceSize>(width) * height * 4;
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        // Host-visible memory can be mapped, and host-coherent memory needs no invalidate before
        // the CPU reads what the GPU wrote.
        EXPECT_TRUE(Vorel::DeviceMemory::createBuffer(
            device, renderer_->window_backend->physicalDevice, bytes,
            VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer,
            memory));
        // The copy needs the level in the transfer source layout. The source half of the barrier
        // names the fragment shader read, the state in which a finished texture is expected here.
        constexpr vk::MipLevelBarrier toSource{
            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
            VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_TRANSFER_READ_BIT,
            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT};
        vk::OneShotCommands commands(*renderer_->frame_backend, device,
                                     renderer_->window_backend->queue);
        vk::recordMipLevelBarrier(commands.buffer(), texture.image, level, 1, toSource);
        // The zeroed row length and image height tell Vulkan that the buffer rows are tightly
        // packed, which matches the size computed above.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
        region.imageExtent = {static_cast<std::uint32_t>(width),
                              static_cast<std::uint32_t>(height), 1};
        vkCmdCopyImageToBuffer(commands.buffer(), texture.image,
                               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &region);
        // Puts the level back into its shader-readable layout, so that the texture can still be
        // sampled or read again after this call.
        vk::recordMipLevelBarrier(commands.buffer(), texture.image, level, 1, vk::sourceToShader);
        // The buffer holds the pixels only once the GPU has finished, so the wait has to come
        // before the mapping.
        commands.submitAndWait();
        Pixels out(static_cast<std::size_t>(bytes));
        void* mapped = nullptr;
        EXPECT_EQ(vkMapMemory(device, memory, 0, bytes, 0, &mapped), VK_SUCCESS);
        std::memcpy(out.data(), mapped, out.size());
        vkUnmapMemory(device, memory);
        // Buffer and memory belong to this call. They can go now, since the copy was waited for
        // and the bytes are in out.
        Vorel::DeviceMemory::destroyBuffer(device, buffer, memory);
        return out;
    }
    // Reads the full first level through the renderer's own read-back. A failure is recorded, but
    // the test goes on with whatever out holds.
    Pixels readBack(const vk::Texture& texture) {
        Pixels out;
        EXPECT_TRUE(renderer_->read_texture_rgba(texture, texture.width, texture.height, out));
        return out;
    }
    // Fills a render target with one colour and leaves it shader-readable.
    void clear(vk::Texture& target, VkClearColorValue colour) {
        vk::OneShotCommands commands(*renderer_->frame_backend, renderer_->window_backend->device,
                                     renderer_->window_backend->queue);
        vk::recordClearToShaderRead(commands.buffer(), target.image, colour);
        commands.submitAndWait();
        // Set by hand, because the clear was recorded here directly and not by a render pass of
        // the renderer.
        target.holdsContent = true;
    }
    // Listener callback that counts notifications. The user pointer is the address of the test's
    // counter, which must outlive the registration; remove_listener takes the same address to find
    // the entry.
    static void countCall(void* user, const std::string&, vk::Texture&) {
        ++*static_cast<int*>(user);
    }

    MemoryAssets store_;
    // Borrowed from renderer_, which owns the pool. It stays the same object across cleanup and a
    // second initialize, as the last test checks.
    vk::TexturePool* pool_ = nullptr;
};

TEST_F(TextureTest, ReadBackReturnsThePixelsEachSemanticStored) {
    bringUp();
    // Alpha 128 makes premultiplying visible: at 255 the colour bytes would stay as they are, and
    // the semantics could not be told apart by content.
    const Pixels source = pattern(5, 3, 128);
    const struct {
        const char* key;
        TextureSemantic semantic;
        VkFormat format;
    } cases[] = {{"colour", TextureSemantic::Colour, VK_FORMAT_R8G8B8A8_SRGB},
                 {"data", TextureSemantic::Data, VK_FORMAT_R8G8B8A8_UNORM},
                 {"linear", TextureSemantic::LinearPremultiplied, VK_FORMAT_R8G8B8A8_SRGB},
                 {"premultiplied", TextureSemantic::Premultiplied, VK_FORMAT_R8G8B8A8_SRGB}};
    for (const auto& c : cases) {
        vk::Texture* texture = pool_->create_from_rgba(c.key, source.data(), 5, 3, false, c.semantic);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, c.format) << c.key;
        // Compared with the prepared bytes, not with the source: read-back returns what was stored
        // and neither undoes premultiplying nor decodes sRGB.
        EXPECT_EQ(readBack(*texture), vk::prepareUploadPixels(source.data(), 5, 3, c.semantic))
            << c.key;
    }
    // Part of a texture reads back its top-left corner; nothing outside it reads.
    vk::Texture& data = *pool_->try_get("data");
    Pixels corner;
    ASSERT_TRUE(renderer_->read_texture_rgba(data, 2, 1, corner));
    // Two pixels of one row make 8 bytes, the start of the source, because Data stores the bytes
    // unchanged.
    EXPECT_EQ(corner, Pixels(source.begin(), source.begin() + 8));
    // The texture is 5 x 3, so these are a zero width, a zero height, one column too many, one row
    // too many and a negative width.
    for (const auto& [w, h] : {std::pair{0, 3}, {5, 0}, {6, 3}, {5, 4}, {-1, 1}})
        EXPECT_FALSE(renderer_->read_texture_rgba(data, w, h, corner)) << w << "x" << h;
}

TEST_F(TextureTest, ReadBackOfABgraTargetGivesRgbaOrder) {
    bringUp();
    for (const VkFormat format : {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}) {
        // The format number in the key gives each pass its own target instead of replacing the one
        // before.
        vk::Texture* target =
            pool_->create_render_target("target" + std::to_string(format), 2, 1, false, format);
        clear(*target, {{1.0f, 0.0f, 0.2f, 1.0f}});
        // 0.2 * 255 = 51. Red and blue differ on purpose: a read-back that did not swap BGRA would
        // start with 51 instead of 255.
        EXPECT_EQ(readBack(*target), (Pixels{255, 0, 51, 255, 255, 0, 51, 255})) << format;
    }
}

// Follows one key through creation, a refresh of equal size and a rebuild with another size and
// format. Callers may hold the Texture pointer and its descriptor set across all of these; only
// the image behind them may change.
TEST_F(TextureTest, RefreshingInPlaceOrRebuildingKeepsThePointerAndItsDescriptorSet) {
    bringUp();
    int calls = 0;
    pool_->add_listener("picture", &countCall, &calls);
    const Pixels first = pattern(4, 4);
    // The listener was added before the key existed and still hears of the creation.
    vk::Texture* texture = pool_->create_from_rgba("picture", first.data(), 4, 4, false,
                                                   TextureSemantic::Data);
    EXPECT_EQ(calls, 1);
    const VkImage image = texture->image;
    const VkDescriptorSet set = texture->descriptorSet;
    const vk::TextureHandle handle = pool_->handle("picture");

    const Pixels second = pattern(4, 4, 200);
    EXPECT_EQ(pool_->create_from_rgba("picture", second.data(), 4, 4, false, TextureSemantic::Data),
              texture);
    EXPECT_EQ(calls, 3) << "refreshing a key notifies twice";
    EXPECT_EQ(texture->image, image) << "same size and format: in place";
    EXPECT_EQ(texture->versionCounter, 1u);
    EXPECT_EQ(readBack(*texture), second);

    const Pixels wide = pattern(8, 2);
    // 8 x 2 has as many bytes as 4 x 4, so the byte count alone must not decide whether the old
    // image can be kept. Alpha is 255 here, so the Colour upload leaves the bytes equal to wide.
    EXPECT_EQ(pool_->create_from_rgba("picture", wide.data(), 8, 2, false, TextureSemantic::Colour),
              texture);
    EXPECT_NE(texture->image, image);
    EXPECT_EQ(texture->descriptorSet, set);
    EXPECT_EQ(texture->getSize().x, 8.0f);
    EXPECT_EQ(texture->format, VK_FORMAT_R8G8B8A8_SRGB);
    EXPECT_EQ(texture->versionCounter, 2u);
    EXPECT_EQ(readBack(*texture), wide);
    EXPECT_EQ(handle.get(), texture);

    pool_->remove_listener("picture", &calls);
    pool_->reupload_existing(*texture, wide.data(), 8, 2, false, TextureSemantic::Colour);
    // One call for the creation, two for the refresh and two for the rebuild make 5. The upload
    // after remove_listener adds none.
    EXPECT_EQ(calls, 5);
}

TEST_F(TextureTest, MipmapsFillEveryLevelFromTheFirst) {
    bringUp();
    const Pixels wide = pattern(256, 64);
    vk::Texture* texture =
        pool_->create_from_rgba("wide", wide.data(), 256, 64, true, TextureSemantic::Data);
    // Halving 256 down to 1 takes 8 steps, so with the first level there are 9. The longer side
    // decides; the shorter one stays at 1 once it gets there.
    EXPECT_EQ(texture->mipLevels, 9u);
    EXPECT_EQ(readBack(*texture), wide);
    const Pixels dot = pattern(1, 1);
    EXPECT_EQ(pool_->create_from_rgba("dot", dot.data(), 1, 1, true, TextureSemantic::Data)->mipLevels,
              1u);
    // In place with mipmaps regenerates the levels from new pixels.
    const Pixels other = pattern(256, 64, 90);
    // The return value can be ignored: size, format and mip setting are unchanged, so texture
    // still points at the refreshed object.
    pool_->create_from_rgba("wide", other.data(), 256, 64, true, TextureSemantic::Data);
    EXPECT_EQ(readBack(*texture), other);
}

// Passes of the frame loop until the streamed upload told its end.
std::optional<std::string> streamToTheEnd(vk::TexturePool& pool, const bool& ended,
                                          const std::optional<std::string>& failure) {
    // The deadline turns a stream that never ends into a failed expectation instead of a hanging
    // test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // ended and failure are references because the upload's callback writes the caller's variables
    // while this loop runs. A caller must reset ended before another stream, or the loop would not
    // run at all.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pool.advance_streams();
        std::this_thread::yield();
    }
    EXPECT_TRUE(ended);
    return failure;
}

// Streams a large image over a small texture under the same key. Until the last step is done,
// lookups must give the old texture; then the new one takes its place in one go.
TEST_F(TextureTest, AStreamedUploadShowsTheOldTextureUntilEveryStepAndLevelIsIn) {
    bringUp();
    const Pixels dot = pattern(2, 2);
    vk::Texture* old = pool_->create_from_rgba("big", dot.data(), 2, 2, false, TextureSemantic::Data);
    const std::uint64_t oldVersion = old->versionCounter;
    int calls = 0;
    // Added after the small texture was made, so that only the swap at the end is counted.
    pool_->add_listener("big", &TextureTest::countCall, &calls);
    // More than a step; odd height and odd sides further down the mip chain.
    constexpr int width = 1500;
    constexpr int height = 1501;
    // Shared, because the upload reads the pixels over several passes after the call has returned.
    const auto source = std::make_shared<const Pixels>(pattern(width, height));
    bool ended = false;
    std::optional<std::string> failure;
    // This shared_ptr points at the first byte but shares ownership of the whole vector, so the
    // stream can keep the pixels alive by itself. The callback refers to locals of the test, which
    // is why the test waits for its end.
    pool_->stream_from_rgba("big", std::shared_ptr<const std::uint8_t>(source, source->data()),
                            width, height, true, TextureSemantic::Data,
                            [&](std::optional<std::string> told) {
                                // Catches a callback that is told the end twice.
                                EXPECT_FALSE(ended);
                                ended = true;
                                failure = std::move(told);
                            });
    // A single pass must not finish the upload; otherwise the checks for the old texture below
    // would show nothing about the time in between.
    pool_->advance_streams();
    EXPECT_FALSE(ended);
    EXPECT_EQ(pool_->try_get("big"), old);
    EXPECT_TRUE(pool_->is_streaming());
    EXPECT_EQ(streamToTheEnd(*pool_, ended, failure), std::nullopt);
    EXPECT_FALSE(pool_->is_streaming());
    vk::Texture* streamed = pool_->try_get("big");
    // A finished stream brings in a new Texture object, unlike create_from_rgba on an existing
    // key, which keeps the pointer. From here on old serves only as an address to compare.
    ASSERT_NE(streamed, old);
    EXPECT_EQ(streamed->width, width);
    // The longer side runs 1501, 750, 375, 187, 93, 46, 23, 11, 5, 2, 1: eleven levels.
    EXPECT_EQ(streamed->mipLevels, 11u);
    // The count goes on from the replaced texture instead of starting over, so that anyone
    // comparing versions under this key sees a change.
    EXPECT_EQ(streamed->versionCounter, oldVersion + 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readBack(*streamed), *source);
    // Every level as a whole upload makes it, but for the blit's rounding
    // of band edges: one level at most.
    vk::Texture* whole = pool_->create_from_rgba("whole", source->data(), width, height, true,
                                                 TextureSemantic::Data);
    // Starts at 1, as the first level was compared exactly above. The whole upload serves as the
    // reference for the generated levels.
    for (std::uint32_t level = 1; level < streamed->mipLevels; ++level) {
        const Pixels banded = readLevel(*streamed, level);
        const Pixels once = readLevel(*whole, level);
        ASSERT_EQ(banded.size(), once.size());
        int largest = 0;
        // The byte operands are promoted to int before the subtraction, so a negative difference
        // is kept and abs works on it.
        for (std::size_t i = 0; i < banded.size(); ++i)
            largest = std::max(largest, std::abs(banded[i] - once[i]));
        EXPECT_LE(largest, 1) << "level " << level;
    }
    // Colour is premultiplied on the way, a band at a time.
    const auto faint = std::make_shared<const Pixels>(pattern(width, height, 100));
    // Reset for the second stream; left true, the wait would return at once.
    ended = false;
    pool_->stream_from_rgba("faint", std::shared_ptr<const std::uint8_t>(faint, faint->data()),
                            width, height, false, TextureSemantic::Colour,
                            [&](std::optional<std::string> told) {
                                ended = true;
                                failure = std::move(told);
                            });
    EXPECT_EQ(streamToTheEnd(*pool_, ended, failure), std::nullopt);
    EXPECT_EQ(readBack(*pool_->try_get("faint")),
              vk::prepareUploadPixels(faint->data(), width, height, TextureSemantic::Colour));
}

TEST_F(TextureTest, AStreamedUploadWhoseStepFailsTellsWhyAndKeepsWhatTheKeyShowed) {
    // Bring-up submits three times; the fourth is the first step.
    bringUp("fail=vkQueueSubmit@4:VK_ERROR_OUT_OF_DEVICE_MEMORY");
    // 2048 x 1100 pixels are 9,011,200 bytes, too much to go at once like the small image below,
    // so the failing submit falls within a streamed step.
    const auto source = std::make_shared<const Pixels>(pattern(2048, 1100));
    bool ended = false;
    std::optional<std::string> failure;
    pool_->stream_from_rgba("big", std::shared_ptr<const std::uint8_t>(source, source->data()),
                            2048, 1100, false, TextureSemantic::Data,
                            [&](std::optional<std::string> told) {
                                ended = true;
                                failure = std::move(told);
                            });
    // The failure arrives through the callback as text. It is not thrown out of advance_streams,
    // which has no caller that asked for this upload.
    EXPECT_EQ(streamToTheEnd(*pool_, ended, failure), "Failed to submit upload commands");
    // The key showed nothing before the stream, so it must show nothing after it: no half-filled
    // texture is left behind.
    EXPECT_EQ(pool_->try_get("big"), nullptr);
    EXPECT_FALSE(pool_->is_streaming());
    // A small image goes at once.
    const auto dot = std::make_shared<const Pixels>(pattern(2, 2));
    // No advance_streams follows this time: the callback must already have run when
    // stream_from_rgba returns. It also shows that the pool still works after the failed stream.
    ended = false;
    pool_->stream_from_rgba("dot", std::shared_ptr<const std::uint8_t>(dot, dot->data()), 2, 2,
                            false, TextureSemantic::Data, [&](std::optional<std::string> told) {
                                ended = true;
                                failure = std::move(told);
                            });
    EXPECT_TRUE(ended);
    EXPECT_EQ(failure, std::nullopt);
    ASSERT_NE(pool_->try_get("dot"), nullptr);
    EXPECT_EQ(readBack(*pool_->try_get("dot")), *dot);
}

TEST_F(TextureTest, AssetsLoadOncePerKeyAndFailuresCacheNothing) {
    const Pixels rgba = pattern(3, 2, 128);
    store_.files["/rom/a.png"] = png(rgba, 3, 2);
    store_.files["/rom/broken.png"] = {1, 2, 3};
    // A PNG of one pixel whose header claims 16385 x 16384 (the checksum it
    // breaks is not checked): refused from its header, before decoding.
    Pixels huge = png(pattern(1, 1, 0), 1, 1);
    // A PNG has 8 bytes of signature, then 4 of chunk length and 4 of chunk type, so the width
    // starts at byte 16 and the height at byte 20, both big-endian: 0x4001 = 16385 and 0x4000 =
    // 16384.
    const std::uint8_t claimed[] = {0, 0, 0x40, 0x01, 0, 0, 0x40, 0x00};
    std::copy(std::begin(claimed), std::end(claimed), huge.begin() + 16);
    store_.files["/rom/huge.png"] = huge;
    bringUp();
    vk::Texture* colour = pool_->load("/rom/a.png", TextureSemantic::Colour);
    // The path alone is the key here, so the first load decides: asking for Data later gives the
    // existing Colour texture, and its format stays sRGB.
    EXPECT_EQ(pool_->load("/rom/a.png", TextureSemantic::Data), colour);
    EXPECT_EQ(colour->format, VK_FORMAT_R8G8B8A8_SRGB);
    // Loaded assets get mipmaps without asking: 3 x 2 has one further level of 1 x 1.
    EXPECT_EQ(colour->mipLevels, 2u);
    EXPECT_EQ(readBack(*colour),
              vk::prepareUploadPixels(rgba.data(), 3, 2, TextureSemantic::Colour));
    // This semantic is kept under a key of its own, with a suffix, so both versions of one file
    // can live side by side.
    vk::Texture* linear = pool_->load("/rom/a.png", TextureSemantic::LinearPremultiplied);
    EXPECT_NE(linear, colour);
    EXPECT_EQ(pool_->try_get("/rom/a.png#linear-premul"), linear);
    EXPECT_EQ(pool_->get("/rom/a.png"), colour);

    // load and get both throw for a file they cannot use, with the path in the text; try_get
    // further down returns null instead.
    EXPECT_TRUE(throwsWith([&] { pool_->load("/rom/missing.png", TextureSemantic::Colour); },
                           "TexturePool: asset not found: /rom/missing.png"));
    EXPECT_TRUE(throwsWith(
        [&] { pool_->get("/rom/broken.png"); },
        "TexturePool: cannot decode /rom/broken.png: not a PNG, JPEG, GIF, BMP, TGA or PNM file"));
    EXPECT_TRUE(throwsWith([&] { pool_->get("/rom/huge.png"); },
                           "TexturePool: cannot load /rom/huge.png: Texture size 16385x16384"));
    EXPECT_EQ(pool_->try_get("/rom/missing.png"), nullptr);
    EXPECT_EQ(pool_->try_get("/rom/broken.png"), nullptr);
    EXPECT_EQ(pool_->try_get("/rom/huge.png"), nullptr);
}

TEST_F(TextureTest, SizesOutsideTheDeviceLimitsAreRefusedClearly) {
    bringUp();
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(renderer_->window_backend->physicalDevice, &properties);
    // The smallest size the device refuses. The one-pixel source is far too short for it, so the
    // size must be checked before any pixel is read.
    const int beyond = static_cast<int>(properties.limits.maxImageDimension2D) + 1;
    const Pixels one = pattern(1, 1);
    // Taken before the refused calls: an equal count afterwards shows that none of them left a
    // descriptor set allocated.
    const int sets = pool_->live_sets();
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_from_rgba("big", one.data(), beyond, 1, false, TextureSemantic::Data); },
        "exceeds the device limit"));
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_render_target("big", 1, beyond, false, VK_FORMAT_R8G8B8A8_UNORM); },
        "exceeds the device limit"));
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_from_rgba("big", one.data(), 0, 1, false, TextureSemantic::Data); },
        "Texture size 0x1 is not positive"));
    EXPECT_EQ(pool_->try_get("big"), nullptr);
    EXPECT_EQ(pool_->live_sets(), sets);
    // An existing texture refuses the new size and keeps its content.
    vk::Texture* small = pool_->create_from_rgba("small", one.data(), 1, 1, false,
                                                 TextureSemantic::Data);
    EXPECT_TRUE(throwsWith([&] { pool_->reupload_existing(*small, one.data(), beyond, 1, false,
                                                          TextureSemantic::Data); },
                           "exceeds the device limit"));
    EXPECT_EQ(readBack(*small), one);

    // A render target whose replacement fails leaves its key absent, not empty.
    pool_->create_render_target("target", 8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    const vk::TextureHandle target = pool_->handle("target");
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_render_target("target", beyond, 8, false, VK_FORMAT_R8G8B8A8_UNORM); },
        "exceeds the device limit"));
    // Differs from the upload above: a refused reupload keeps the old content, while a failed
    // render target replacement gives the old target up as well.
    EXPECT_EQ(pool_->try_get("target"), nullptr);
    EXPECT_FALSE(target);
    EXPECT_FALSE(pool_->unload("target"));
    EXPECT_NE(pool_->create_render_target("target", 8, 8, false, VK_FORMAT_R8G8B8A8_UNORM), nullptr);
    // The handle was taken from the first target and looks its key up again on each use, so it is
    // empty after the failure and valid once the key has a target again.
    EXPECT_TRUE(target);
}

// Three armed faults hit three uploads in turn: a refused submit, a wait that times out, and a
// refused submit during a rebuild. An added submit or wait, even a readBack, between them would
// move a fault to another call.
TEST_F(TextureTest, FailedUploadsThrowCacheNothingAndNeverLeaveADanglingDescriptor) {
    // Bring-up submits three times (the white texture, the particle atlas,
    // the pipelines' warm-up) and waits for the first two; the counts below
    // follow it.
    bringUp("fail=vkQueueSubmit@4:VK_ERROR_OUT_OF_DEVICE_MEMORY;"
            "fail=vkWaitSemaphores@3:VK_TIMEOUT;"
            "fail=vkQueueSubmit@8:VK_ERROR_OUT_OF_DEVICE_MEMORY");
    Vorel::VulkanFrameBackend& frames = *renderer_->frame_backend;
    // Pins the bring-up count, so that a change there fails here and not later as a fault in the
    // wrong upload.
    ASSERT_EQ(frames.lastSubmittedSerial, 3u);
    const Pixels small = pattern(2, 2);
    const int sets = pool_->live_sets();

    // Refused by the queue: nothing is pending, nothing is kept.
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_from_rgba("refused", small.data(), 2, 2, false, TextureSemantic::Data); },
        "Failed to submit upload commands"));
    EXPECT_TRUE(frames.retireQueue.empty());

    // Not finished in time: the staging buffer and the image wait for the serial.
    const vk::TextureHandle slow = pool_->handle("slow");
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_from_rgba("slow", small.data(), 2, 2, false, TextureSemantic::Data); },
        "Upload did not complete"));
    EXPECT_EQ(pool_->try_get("slow"), nullptr);
    EXPECT_FALSE(slow);
    EXPECT_EQ(pool_->live_sets(), sets);
    // An ASSERT, because front() on an empty queue is undefined. After a timeout the GPU may still
    // be using both objects, so they are queued instead of destroyed.
    ASSERT_FALSE(frames.retireQueue.empty());
    const std::uint64_t pending = frames.retireQueue.front().serial;
    // Waits for the real end of the work whose first wait was made to time out; only then may the
    // drain release what is queued.
    ASSERT_EQ(frames.wait(renderer_->window_backend->device, pending, 120'000'000'000ull),
              VK_SUCCESS);
    frames.drainCompleted(renderer_->window_backend->device, false);
    EXPECT_TRUE(frames.retireQueue.empty());

    // A rebuild whose upload fails keeps the old image behind the same set.
    vk::Texture* kept =
        pool_->create_from_rgba("kept", small.data(), 2, 2, false, TextureSemantic::Data);
    const VkImage image = kept->image;
    const Pixels larger = pattern(4, 4);
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_from_rgba("kept", larger.data(), 4, 4, false, TextureSemantic::Data); },
        "Failed to submit upload commands"));
    EXPECT_EQ(pool_->try_get("kept"), kept);
    // Image, size, version and content must all be the old ones: a failed rebuild changes the
    // texture as a whole or not at all.
    EXPECT_EQ(kept->image, image);
    EXPECT_EQ(kept->width, 2);
    EXPECT_EQ(kept->versionCounter, 0u);
    EXPECT_EQ(readBack(*kept), small);
}

TEST_F(TextureTest, PressureLinesNameTheSiteThatAllocates) {
    bringUp();
    const Pixels dot = pattern(1, 1);
    // Each pass must add a set, or the loop would not end. The current count in the key keeps the
    // names distinct, since a repeated key would refresh its texture and allocate nothing.
    while (pool_->live_sets() < 479)
        pool_->create_from_rgba("filler" + std::to_string(pool_->live_sets()), dot.data(), 1, 1,
                                false, TextureSemantic::Data);
    capture([&] {
        pool_->create_render_target("target", 4, 4, false, VK_FORMAT_R8G8B8A8_UNORM);
        pool_->create_render_target("target", 8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
        return pool_->create_from_rgba("picture", dot.data(), 1, 1, false, TextureSemantic::Data);
    });
    const std::string line = "[vulkan] descriptor pool pressure (estimated): remaining=";
    // The estimate falls by one per line, 32, 31, 30, even though the second call reuses a key:
    // the replacement takes its set while the old target's set still counts.
    EXPECT_EQ(output_.vulkanLog,
              line + "32/512 before allocation in TexturePool::create_render_target(new) for "
                     "key='target'\n" +
                  line + "31/512 before allocation in TexturePool::create_render_target(replace) "
                         "for key='target'\n" +
                  line + "30/512 before allocation in TexturePool::create_from_rgba(new) for "
                         "key='picture'\n");
}

// A staging step that fails: the fault and the text the upload throws.
struct StagingFailure {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    const char* faults;
    const char* message;
};

// GoogleTest prints a parameter through this operator; without it a failing row would show as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const StagingFailure& row) {
    return out << row.name;
}

// Bring-up creates 19 buffers and allocates memory 25 times (the pipelines'
// warm-up one buffer and four allocations of them); the texture's image
// memory comes before its staging buffer.
const StagingFailure stagingFailures[] = {
    {"Buffer", "fail=vkCreateBuffer@20:VK_ERROR_OUT_OF_DEVICE_MEMORY",
     "Failed to create staging buffer"},
    {"Memory", "fail=vkAllocateMemory@27:VK_ERROR_OUT_OF_DEVICE_MEMORY",
     "Failed to allocate staging memory"},
};

// Adds the parameter to the fixture, so that each row of stagingFailures runs as its own test with
// a fresh renderer.
class StagingFailureTest : public TextureTest,
                           public ::testing::WithParamInterface<StagingFailure> {};

TEST_P(StagingFailureTest, ThrowsItsTextAndCachesNothing) {
    // The first buffer after bring-up's 19 is the staging buffer, hence @20. Memory allocation 26
    // is the texture's image and 27 the staging memory, so @27 fails with the image already made.
    bringUp(GetParam().faults);
    const Pixels pixels = pattern(2, 2);
    const int sets = pool_->live_sets();
    EXPECT_TRUE(throwsWith(
        [&] { pool_->create_from_rgba("staged", pixels.data(), 2, 2, false, TextureSemantic::Data); },
        GetParam().message));
    EXPECT_EQ(pool_->try_get("staged"), nullptr);
    // No set may remain, although in the second row the image and the staging buffer existed
    // before the failure.
    EXPECT_EQ(pool_->live_sets(), sets);
}

INSTANTIATE_TEST_SUITE_P(Steps, StagingFailureTest, ::testing::ValuesIn(stagingFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureTest, RenderTargetsAreReusedOnlyForTheSameSizeMipsAndFormat) {
    bringUp();
    vk::Texture* target = pool_->create_render_target("ui.composite.7", 64, 32, false,
                                                      VK_FORMAT_B8G8R8A8_UNORM);
    const vk::TextureHandle handle = pool_->handle("ui.composite.7");
    EXPECT_EQ(pool_->create_render_target("ui.composite.7", 64, 32, false, VK_FORMAT_B8G8R8A8_UNORM),
              target);
    // Retired targets are released by serial, so the wait below needs a submission to refer to.
    ASSERT_NE(renderer_->frame_backend->lastSubmittedSerial, 0u);
    // Each step changes one property of the target before it: first the format, then the height,
    // then the mipmaps. So each of them alone must force a replacement.
    for (const auto& [w, h, mips, format] :
         {std::tuple{64, 32, false, VK_FORMAT_R8G8B8A8_UNORM}, {64, 16, false, VK_FORMAT_R8G8B8A8_UNORM},
          {64, 16, true, VK_FORMAT_R8G8B8A8_UNORM}}) {
        vk::Texture* replaced = pool_->create_render_target("ui.composite.7", w, h, mips, format);
        EXPECT_NE(replaced, target);
        EXPECT_EQ(handle.get(), replaced) << "the handle follows the key";
        // A replaced target is no longer active but still known, because submitted work may refer
        // to it.
        EXPECT_FALSE(pool_->is_active_texture(target));
        EXPECT_TRUE(pool_->is_known_texture(target)) << "retired until its serial completes";
        target = replaced;
    }
    EXPECT_EQ(target->format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_GT(target->mipLevels, 1u);
    ASSERT_EQ(renderer_->frame_backend->wait(renderer_->window_backend->device,
                                             renderer_->frame_backend->lastSubmittedSerial,
                                             5'000'000'000ull),
              VK_SUCCESS);
    // Taken before the cleanup, so it still includes the sets of the three replaced targets; with
    // their serials complete, tick_cleanup releases exactly these.
    const int live = pool_->live_sets();
    pool_->tick_cleanup();
    EXPECT_EQ(pool_->live_sets(), live - 3);
    EXPECT_TRUE(pool_->unload("ui.composite.7"));
    EXPECT_FALSE(handle);
    EXPECT_FALSE(pool_->unload("ui.composite.7"));
}

TEST_F(TextureTest, FontAtlasPagesUploadWithTheWhiteSquareAndTheirGlyphs) {
    bringUp();
    const std::shared_ptr<vkr::Font> font = renderer_->ensure_font("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(renderer_->ensure_font("DejaVu Sans"), font);
    int calls = 0;
    // Listeners are registered per font size; this one hears only of the page for size 24.
    font->addAtlasListener(24, &countCall, &calls);
    // Laying out a glyph puts it on the page; the upload happens in getTexture below.
    const vkr::Glyph& glyph = font->getGlyph('M', 24, false, 0.0f);
    const vk::TextureHandle atlas = font->getTexture(24);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(font->isTextureValid(24));
    EXPECT_EQ(font->getTexture(24), atlas) << "nothing new: no upload";
    EXPECT_EQ(calls, 1);

    const Pixels pixels = readBack(*atlas.get());
    // The first two pixels are opaque white, 8 bytes of 255.
    EXPECT_EQ(Pixels(pixels.begin(), pixels.begin() + 8), Pixels(8, 255));
    // Gives the alpha byte of a texel, for a page 128 texels wide. The casts cut off fractions: x
    // = 5.5, y = 2 gives (2 * 128 + 5) * 4 + 3 = 1047.
    const auto at = [&](float x, float y) {
        return pixels[(static_cast<std::size_t>(y) * 128 + static_cast<std::size_t>(x)) * 4 + 3];
    };
    // One texel in from the glyph's left edge at half its height, where an M has solid ink.
    EXPECT_GT(at(glyph.textureRect.min.x + 1, glyph.textureRect.centre.y), 100)
        << "the left stem of M";

    const std::uint64_t uploaded = font->getTextureCacheId(24);
    font->getGlyph('W', 24, false, 0.0f);
    EXPECT_EQ(font->getTexture(24), atlas) << "a new glyph uploads the page again";
    EXPECT_EQ(calls, 2);
    // The id must grow with a new upload although the handle stays equal, so that a cache built on
    // the old page can notice the change.
    EXPECT_GT(font->getTextureCacheId(24), uploaded);
}

// getAtlas, unlike getTexture, gives out the page's size and handle without uploading. The upload
// is left to the next render, so a page that grows many times during layout goes to the GPU once.
TEST_F(TextureTest, APageLaidOutManyTimesUploadsOnceWhenTheNextFrameRecords) {
    bringUp();
    const std::shared_ptr<vkr::Font> font = renderer_->ensure_font("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    int uploads = 0;
    font->addAtlasListener(40, &countCall, &uploads);
    vkr::FontMetrics::Atlas atlas;
    // From 'A' to 'z' are 58 characters, including the six between 'Z' and 'a'. atlas is fetched
    // on each pass, and the last one must match the page's final size.
    for (std::uint32_t letter = 'A'; letter <= 'z'; ++letter) {
        font->getGlyph(letter, 40, false, 0.0f);
        atlas = font->getAtlas(40);
    }
    const vkr::Font::Page& page = font->page(40);
    ASSERT_GT(page.width, 128u) << "the page grew on the way";
    EXPECT_EQ(atlas.size, Point(static_cast<float>(page.width), static_cast<float>(page.height)));
    EXPECT_EQ(atlas.texture.key(), font->atlasKey(40));
    EXPECT_EQ(uploads, 0) << "laid out against the page, not uploaded";

    ASSERT_TRUE(renderer_->render().ok());
    EXPECT_EQ(uploads, 1);
    ASSERT_TRUE(atlas.texture);
    EXPECT_EQ(atlas.texture.get()->getSize(), atlas.size);
    EXPECT_TRUE(font->isTextureValid(40));
    const Pixels pixels = readBack(*atlas.texture.get());
    // An ASSERT, since the loop below indexes both buffers by the size of one.
    ASSERT_EQ(pixels.size(), page.pixels.size());
    for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4)
        ASSERT_EQ(pixels[alpha], page.pixels[alpha]) << "every glyph, at byte " << alpha;

    // Asking for the atlas again without a new glyph must not queue another upload.
    font->getAtlas(40);
    ASSERT_TRUE(renderer_->render().ok());
    EXPECT_EQ(uploads, 1) << "nothing new: no upload";
}

TEST_F(TextureTest, AFontThatGoesBeforeTheFrameTakesItsDeferredUploadAlong) {
    bringUp();
    const std::shared_ptr<vkr::Font> font = renderer_->ensure_font("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    // ensure_font gives the same shared font each time, so dropping its pointer here need not
    // destroy it. The test owns this copy alone and can end it at a chosen moment.
    auto copy = std::make_unique<vkr::Font>(*font);
    // Taken while the copy exists; it is needed after the font is gone.
    const std::string key = copy->atlasKey(30);
    copy->getGlyph('Q', 30, false, 0.0f);
    EXPECT_EQ(copy->getAtlas(30).texture.key(), key);
    copy.reset();
    // The upload queued by getAtlas must have been withdrawn with the font; otherwise this frame
    // would work on a destroyed object.
    ASSERT_TRUE(renderer_->render().ok());
    EXPECT_EQ(pool_->try_get(key), nullptr);
}

// Takes three kinds of textures through a device loss: one loaded from an asset, one created from
// raw pixels and a font atlas. Handles taken before must work again wherever the pixels can be had
// without the caller.
TEST_F(TextureTest, AfterThePoolIsRebuiltHandlesFindReloadedAssetsAndFontAtlases) {
    const Pixels rgba = pattern(2, 2);
    store_.files["/rom/b.png"] = png(rgba, 2, 2);
    bringUp();
    pool_->load("/rom/b.png", TextureSemantic::Data);
    pool_->create_from_rgba("native", rgba.data(), 2, 2, false, TextureSemantic::Data);
    const auto font = renderer_->ensure_font("DejaVu Sans");
    font->getGlyph('a', 16, false, 0.0f);
    const vk::TextureHandle picture = pool_->handle("/rom/b.png");
    const vk::TextureHandle native = pool_->handle("native");
    const vk::TextureHandle atlas = font->getTexture(16);
    ASSERT_TRUE(picture && native && atlas);

    renderer_->cleanup();
    EXPECT_FALSE(picture || native || atlas) << "nothing of the lost device is reachable";
    // The pool object outlives cleanup, so asking it is allowed; it is just empty.
    EXPECT_EQ(pool_->try_get("/rom/b.png"), nullptr);

    // Calls initialize directly, since bringUp would open the window a second time.
    ASSERT_TRUE(initialize().ok());
    EXPECT_EQ(renderer_->texturePool.get(), pool_);
    ASSERT_TRUE(picture);
    EXPECT_EQ(readBack(*picture.get()), rgba);
    // The pool keeps no source for raw pixels, whereas an asset can be read again and a font still
    // has its page.
    EXPECT_FALSE(native) << "its owner uploads it again";
    // True without a call to getTexture: the atlas was uploaded again during initialize.
    ASSERT_TRUE(atlas);
    EXPECT_EQ(renderer_->ensure_font("DejaVu Sans"), font);
    EXPECT_TRUE(font->isTextureValid(16));
}

} // namespace
} // namespace TeskTest
