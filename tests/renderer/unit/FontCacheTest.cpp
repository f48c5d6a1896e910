/*
 * Tests how a font cache turns a name into a loaded font: from the assets, from a file path or
 * through Fontconfig, with the result kept under the name. The fixture's pool has only null Vulkan
 * handles, so the tests stay with loading, metrics and raster scale and need no device. The
 * expectations rely on DejaVu Sans and DejaVu Sans Mono being installed.
 */
#include "renderer/FontCache.h"

#include "assets/Assets.h"
#include "renderer/Font.h"
#include "renderer/FontFileLookup.h"
#include "renderer/TexturePool.h"
#include "renderer/VulkanFrameBackend.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vkr {
namespace {

class FontCacheTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    Vorel::Assets assets_{""};
    Vorel::VulkanFrameBackend frames_;
    // Declared after the assets and frames it is given and before the cache, so the cache and its
    // fonts are destroyed first.
    vk::TexturePool pool_{assets_,         VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE,
                          frames_,         VK_NULL_HANDLE, VK_NULL_HANDLE};
    FontCache cache_;
    const std::string dejaVu_ = matchFontFile("DejaVu Sans");
    const std::string mono_ = matchFontFile("DejaVu Sans Mono");
};

TEST_F(FontCacheTest, ResolvesAssetsBeforeFilesBeforeFontconfigAndCachesByName) {
    // An asset named like an existing file of another face: the asset wins.
    const auto monoBytes = fileBytes(mono_);
    assets_.registerExternalResolver([&](std::vector<std::uint8_t>& out, const std::string& path) {
        if (path != dejaVu_ && path != "/rom/fonts/ui.ttf")
            return false;
        out = monoBytes;
        return true;
    });
    const auto asset = cache_.ensure(dejaVu_, pool_, &assets_, 1.0f);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getInfo().family, "DejaVu Sans Mono");
    EXPECT_EQ(cache_.ensure(dejaVu_, pool_, &assets_, 1.0f), asset);

    // Without assets this name would load the file's own face, but the entry made above answers
    // first.
    const auto file = cache_.ensure(dejaVu_, pool_, nullptr, 1.0f);
    EXPECT_EQ(file, asset) << "cached by name whatever the source";
    // A second cache has no such entry, and the same call gives the real DejaVu Sans.
    FontCache other;
    EXPECT_EQ(other.ensure(dejaVu_, pool_, nullptr, 1.0f)->getInfo().family, "DejaVu Sans");

    const auto family = cache_.ensure("DejaVu Sans:bold", pool_, &assets_, 2.5f);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->getRasterScale(), 2.5f);
    EXPECT_EQ(cache_.find("DejaVu Sans:bold"), family);
    EXPECT_EQ(cache_.ensure("", pool_, &assets_, 1.0f), nullptr);
    EXPECT_EQ(cache_.find(""), nullptr) << "failures are not cached";

    // The asset's bytes live as long as the font, also beyond the cache.
    const auto held = cache_.ensure("/rom/fonts/ui.ttf", pool_, &assets_, 1.0f);
    cache_.clear();
    EXPECT_GT(held->getGlyph('x', 40, false, 0.0f).advance, 0.0f);
}

TEST_F(FontCacheTest, OpensOnlyRegularFiles) {
    // Opening a FIFO would block; a directory is not a face.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tesk-font-cache-" + std::to_string(::getpid()));
    // The process id in the name keeps test runs at the same time out of each other's directory.
    std::filesystem::create_directories(dir);
    const auto fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, dir.string()}) {
        // Fontconfig answers any non-empty name with its best match.
        const auto font = cache_.ensure(name, pool_, nullptr, 1.0f);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->getInfo().family, "DejaVu Sans") << name;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(FontCacheTest, RasterScaleIsAtLeastOneAndReachesEveryFont) {
    const auto font = cache_.ensure(dejaVu_, pool_, nullptr, 1.0f);
    const struct {
        float requested;
        float expected;
    } cases[] = {{0.5f, 1.0f}, {2.0f, 2.0f}, {2.00005f, 2.0f}, {-3.0f, 1.0f}, {3.0f, 3.0f}};
    // The order of the rows matters, as each starts from the scale the one before left: 2.00005 is
    // too close to the current 2.0 to replace it. Requests below one, negative ones included,
    // become 1.
    for (const auto& c : cases) {
        cache_.setRasterScale(c.requested);
        EXPECT_EQ(cache_.rasterScale(), c.expected) << c.requested;
        EXPECT_EQ(font->getRasterScale(), c.expected) << c.requested;
    }
}

} // namespace
} // namespace vkr
