/*
 * These tests check how the image store counts bytes against its budget and how long a shared
 * image lives. Small images of known size go in, are replaced and are erased, and the byte total
 * is compared after the changes.
 */
#include "images/ImageOps.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Four bytes per pixel make a 10 by 10 image 400 bytes. The width is widened before multiplying,
// so the product is not computed in int.
Vorel::ImageOps::Image imageOf(int width, int height) {
    Vorel::ImageOps::Image image;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 7);
    image.width = width;
    image.height = height;
    return image;
}

TEST(ImageOpsTest, TheBudgetCountsEveryEntryButTheOneAKeyWouldReplace) {
    Vorel::ImageOps store(1000);
    store.put("/ram/a", imageOf(10, 10)); // 400 bytes
    store.put("/ram/b", imageOf(10, 10));
    EXPECT_EQ(store.bytesStored(), 800u);
    // With 800 of 1000 bytes used, 200 more fit exactly and 201 do not.
    EXPECT_TRUE(store.fits("/ram/c", 200));
    EXPECT_FALSE(store.fits("/ram/c", 201));
    // Replacing an entry frees its bytes for the new one.
    EXPECT_TRUE(store.fits("/ram/a", 600));
    // Only the 400 bytes of b count when a is replaced, which leaves 600.
    EXPECT_FALSE(store.fits("/ram/a", 601));
    // Added to 800, the largest 64-bit value would wrap round to 799 and seem to fit.
    EXPECT_FALSE(store.fits("/ram/new", ~std::uint64_t{0}));
    store.put("/ram/a", imageOf(5, 5));
    // The 400 bytes of a gave way to 5 * 5 * 4 = 100, next to the 400 of b.
    EXPECT_EQ(store.bytesStored(), 500u);
    EXPECT_TRUE(store.erase("/ram/b"));
    EXPECT_FALSE(store.erase("/ram/b"));
    EXPECT_EQ(store.bytesStored(), 100u);
}

TEST(ImageOpsTest, ASharedEntryOutlivesItsRemovalAndTheDefaultBudgetIsAQuarterOfMemory) {
    Vorel::ImageOps store;
    store.put("/ram/a", imageOf(2, 3));
    const std::shared_ptr<const Vorel::ImageOps::Image> kept = store.share("/ram/a");
    store.put("/ram/a", imageOf(1, 1));
    // The shared pointer still holds the 2 by 3 image although the key now leads to the new one.
    EXPECT_EQ(kept->width, 2);
    EXPECT_EQ(store.find("/ram/a")->width, 1);
    EXPECT_EQ(store.share("/ram/none"), nullptr);
    const auto memory = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                        static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(store.budget(), memory / 4);
}

} // namespace
