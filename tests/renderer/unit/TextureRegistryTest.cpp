/*
 * Tests a registry that owns textures by key, and the handles that look them up. A handle stays
 * tied to its key, not to one texture, so it follows inserts, replacement and clearing. Textures
 * taken out can be retired with a serial, and are destroyed once that serial is reported complete.
 */
#include "renderer/TextureRegistry.h"

#include "renderer/Texture.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// Textures without a device: the registry only moves them around.
std::unique_ptr<Texture> texture(int width) {
    // The width merely makes the textures differ; the null device is never asked for anything.
    return std::make_unique<Texture>(VK_NULL_HANDLE, width, 1);
}

TEST(TextureRegistryTest, HandlesFollowTheirKeyThroughReplacementUnloadAndClear) {
    TextureRegistry registry;
    // A handle may be asked for before its texture exists; it is empty until the key is filled.
    const TextureHandle early = registry.handle("a");
    EXPECT_FALSE(early);
    EXPECT_EQ(early.key(), "a");

    Texture& first = registry.insert("a", texture(1));
    const TextureHandle late = registry.handle("a");
    EXPECT_EQ(early.get(), &first);
    EXPECT_EQ(late, early);

    // Replaced (a render target of a new size): both see the new texture at once.
    auto old = registry.take("a");
    // `take` moves the ownership out but leaves the handles tied to the key.
    EXPECT_EQ(early.get(), nullptr);
    Texture& second = registry.insert("a", texture(2));
    EXPECT_EQ(late.get(), &second);
    registry.retire(std::move(old), 3);

    // Cleared (device lost): null, and filled again when the key is.
    EXPECT_EQ(registry.clear(), 2u);
    EXPECT_EQ(early.get(), nullptr);
    Texture& third = registry.insert("a", texture(3));
    EXPECT_EQ(early.get(), &third);
    EXPECT_EQ(TextureHandle().key(), "");
}

TEST(TextureRegistryTest, KnowsLiveAndRetiredTexturesAndDestroysByCompletedSerial) {
    TextureRegistry registry;
    Texture& live = registry.insert("live", texture(1));
    // Outlives its texture further down, so after the destruction it is only compared as an
    // address, never dereferenced.
    const Texture* early = &registry.insert("early", texture(2));
    registry.insert("late", texture(3));
    EXPECT_EQ(registry.take("absent"), nullptr);

    // The next line dereferences the key, so a null has to end the test here.
    ASSERT_NE(registry.keyOf(&live), nullptr);
    EXPECT_EQ(*registry.keyOf(&live), "live");
    registry.retire(registry.take("early"), 5);
    registry.retire(registry.take("late"), 7);
    EXPECT_EQ(registry.keyOf(early), nullptr);
    EXPECT_TRUE(registry.isRetired(early));
    EXPECT_EQ(registry.lastRetiredSerial(), 7u);

    EXPECT_EQ(registry.destroyCompleted(4), 0u);
    // Serial 5 has completed by 6 and goes; 7 has not and stays.
    EXPECT_EQ(registry.destroyCompleted(6), 1u);
    EXPECT_FALSE(registry.isRetired(early));
    EXPECT_TRUE(registry.hasRetired());
    // The bound is inclusive: completing serial 7 releases what was retired with 7.
    EXPECT_EQ(registry.destroyCompleted(7), 1u);
    EXPECT_FALSE(registry.hasRetired());
    EXPECT_EQ(registry.find("live"), &live);
    EXPECT_EQ(registry.find("early"), nullptr);
}

} // namespace
} // namespace vk
