/*
 * Checks how the C functions for clipboard, drags, drop targets, cursor and text input answer when
 * something they need is absent. The first tests run without a compositor; the fixture then
 * supplies one through ScopedServices, with a window that has a record and a UI but no Wayland
 * client. Client functions must still fail there, while drop targets work, since they need just
 * the window and, for an element, its UI. Drop targets are kept in a global registry, which the
 * fixture empties after each test.
 */
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/DropTargetRegistry.h"
#include "compositor/tesk_compositor.h"
#include "tests/ui/UiTreeFixture.h"
#include "ui/UiRegistry.h"
#include "tests/compositor/support/WindowRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

const char* const plainTypes[] = {"text/plain"};
const TeskDropTargetOptions plain{plainTypes, 1, 1};
const uint8_t bytes[] = {'x'};
const TeskDragItem item{"text/plain", bytes, 1};

TEST(DataTransferApiTest, EveryFunctionFailsWithoutTheCompositor) {
    char buffer[8];
    // The buffer is filled without a terminator, so reading it as an empty string afterwards
    // proves that the failing call wrote one.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(tesk_set_clipboard_text("text"));
    EXPECT_EQ(tesk_get_clipboard_text(buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(tesk_start_drag(1, &item, 1, 1));
    EXPECT_FALSE(tesk_cancel_drag(1));
    EXPECT_FALSE(tesk_set_drop_target(1, -1, &plain));
    TeskTextInputState state{};
    EXPECT_FALSE(tesk_set_text_input(1, &state));
    EXPECT_FALSE(tesk_set_cursor(1, "default"));
}

// With a size of 0 there is no room even for the terminator, so the buffer must not be touched. A
// null buffer is refused whatever size is given.
TEST(DataTransferApiTest, AClipboardBufferOfNoBytesIsRefusedUntouched) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(tesk_get_clipboard_text(buffer, 0), -1);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(tesk_get_clipboard_text(nullptr, 4), -1);
}

// A window record without a Wayland client or output, with a UI of five
// elements in the registry.
class DataTransferWindowTest : public ::testing::Test {
protected:
    DataTransferWindowTest() {
        TeskTest::addWindowRecord(compositor, windowId);
        // The five elements get the ids 1 to 5, so the tests use 5 as the last valid id and 6 as a
        // missing one.
        for (int created = 0; created < 5; ++created) {
            tree.root();
        }
        registry.windows[windowId] = tree.ui;
    }
    ~DataTransferWindowTest() override { TeskGlobal::dropTargets().clear(); }

    // Looks up the window at one point without naming an element; an empty list of types means
    // that no drop target is set.
    static bool windowTakesDrops() {
        return !TeskGlobal::dropTargets().lookup(windowId, 0, 0, nullptr).mimeTypes.empty();
    }

    static constexpr uint32_t windowId = 4;
    UiTest::UiTree tree;
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
    // Declared last because it takes the addresses of the members above. It is therefore destroyed
    // first, while they still exist.
    TeskGlobal::ScopedServices services{{&assets, nullptr, nullptr, &compositor, &registry}};
};

TEST_F(DataTransferWindowTest, AWindowWithoutClientHasNoClipboardDragCursorOrTextInput) {
    char buffer[8];
    EXPECT_FALSE(tesk_set_clipboard_text(nullptr));
    EXPECT_EQ(tesk_get_clipboard_text(buffer, sizeof buffer), -1);
    EXPECT_FALSE(tesk_start_drag(windowId, &item, 1, 1));
    EXPECT_FALSE(tesk_start_drag(windowId, nullptr, 1, 1));
    EXPECT_FALSE(tesk_cancel_drag(windowId));
    EXPECT_FALSE(tesk_set_cursor(windowId, "default"));
    EXPECT_FALSE(tesk_set_cursor(windowId + 1, "default"));
    TeskTextInputState state{};
    EXPECT_FALSE(tesk_set_text_input(windowId, &state));
    EXPECT_FALSE(tesk_set_text_input(windowId, nullptr));
    EXPECT_FALSE(tesk_set_text_input(windowId + 1, &state));
}

TEST_F(DataTransferWindowTest, DropTargetsNeedTheWindowAndTheElement) {
    const char* many[200];
    // Every entry is a valid type, so it is the number of 200 alone that gets the registration
    // refused.
    std::fill(std::begin(many), std::end(many), "text/plain");
    const TeskDropTargetOptions tooMany{many, 200, 1};
    struct Case {
        const char* name;
        uint32_t window;
        int32_t element;
        const TeskDropTargetOptions* options;
        bool result;
    };
    // Element -1 means the window itself, and a null options pointer removes a target, which
    // succeeds even if none was set. The one successful registration comes last and is what
    // windowTakesDrops finds after the loop.
    const Case cases[] = {
        {"unknown window", windowId + 1, -1, &plain, false},
        {"element below -1", windowId, -2, &plain, false},
        {"missing element", windowId, 6, &plain, false},
        {"removing what was never set", windowId, 5, nullptr, true},
        {"200 types", windowId, 5, &tooMany, false},
        {"the window", windowId, -1, &plain, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tesk_set_drop_target(c.window, c.element, c.options), c.result) << c.name;
    }
    EXPECT_TRUE(windowTakesDrops());
    // A refused registration leaves the element as it was.
    EXPECT_FALSE(tree.at(5).hitTarget);
    EXPECT_TRUE(tesk_set_drop_target(windowId, 5, &plain));
    EXPECT_TRUE(tree.at(5).hitTarget);
    EXPECT_TRUE(tesk_set_drop_target(windowId, 5, nullptr));
    // Registering a target made the element a hit target, and removing it does not undo that.
    EXPECT_TRUE(tree.at(5).hitTarget);

    // Without a UI an element cannot be found, so its registration fails. The window's own target
    // needs no element and is still accepted.
    registry.windows.clear();
    EXPECT_FALSE(tesk_set_drop_target(windowId, 5, &plain));
    EXPECT_TRUE(tesk_set_drop_target(windowId, -1, &plain));
}

TEST_F(DataTransferWindowTest, DestroyAndCleanupForgetDropTargets) {
    ASSERT_TRUE(tesk_set_drop_target(windowId, -1, &plain));
    ASSERT_TRUE(tesk_destroy_window(windowId));
    EXPECT_FALSE(windowTakesDrops());

    TeskDrag::Target left;
    left.mimeTypes = {"text/plain"};
    // Window 9 has no record, so destroying windows one by one would not reach this target. It
    // disappears only if the cleanup empties the whole registry.
    TeskGlobal::dropTargets().set(9, left);
    ASSERT_TRUE(tesk_cleanup_compositor());
    EXPECT_TRUE(TeskGlobal::dropTargets().lookup(9, 0, 0, nullptr).mimeTypes.empty());
}

} // namespace
