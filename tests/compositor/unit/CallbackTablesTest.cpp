/*
 * Fixes the memory layout of the records in the C interface and checks how registered callbacks
 * are stored, dropped and read. Registration goes through the C functions, and the result is read
 * back through the accessors in TeskGlobal, where a null current() means that nothing is
 * registered. The tables are global to the process, so the tests end by removing what they set.
 */
#include "compositor/CallbackTables.h"
#include "compositor/tesk_compositor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace {

// The numbers assume pointers of 8 bytes: the compositor table is an opaque pointer and seven
// functions, 8 * 8 = 64 bytes, with keyModifiers last at 56. Callers built against this layout
// would break if a field were moved or inserted.
TEST(CallbackRecordTest, LayoutsAreTheExportedOnes) {
    EXPECT_EQ(sizeof(TeskCompositorCallbacks), 64u);
    EXPECT_EQ(offsetof(TeskCompositorCallbacks, windowClosed), 8u);
    EXPECT_EQ(offsetof(TeskCompositorCallbacks, keyModifiers), 56u);
    EXPECT_EQ(sizeof(TeskRawCallbacks), 32u);
    EXPECT_EQ(offsetof(TeskRawCallbacks, displaysChanged), 24u);
    EXPECT_EQ(offsetof(TeskTextInputEdit, cursorBegin), 16u);
    EXPECT_EQ(offsetof(TeskTextInputEdit, inputId), 32u);
    EXPECT_EQ(offsetof(TeskDragEvent, windowId), 8u);
    EXPECT_EQ(offsetof(TeskDragEvent, mimeType), 32u);
    EXPECT_EQ(offsetof(TeskDragEvent, dataSize), 48u);
    EXPECT_EQ(offsetof(TeskDragEvent, action), 56u);
}

// These functions do nothing; the tests need just their addresses, to recognise which registration
// they read back.
void closed(void*, uint32_t) {}
void focused(void*, uint32_t, bool) {}
void edited(void*, uint32_t, const TeskTextInputEdit*) {}
void dragged(void*, const TeskDragEvent*) {}

TEST(CallbackTablesTest, NullCompositorCallbacksSilenceEveryOtherRegistration) {
    int marker = 0;
    const TeskCompositorCallbacks callbacks{&marker, closed, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr};
    const TeskRawCallbacks raw{&marker, focused, nullptr, nullptr};
    tesk_set_compositor_callbacks(&callbacks);
    tesk_set_raw_callbacks(&raw);
    tesk_set_text_input_callback(edited, &marker);
    tesk_set_drag_callback(dragged, &marker);
    ASSERT_NE(TeskGlobal::compositorCallbacks().current(), nullptr);
    EXPECT_EQ(TeskGlobal::compositorCallbacks().current()->opaque, &marker);
    EXPECT_EQ(TeskGlobal::rawCallbacks().current()->windowFocusChanged, focused);
    EXPECT_EQ(TeskGlobal::textInputCallback().current()->callback, edited);
    EXPECT_EQ(TeskGlobal::dragCallback().current()->opaque, &marker);

    // A null function removes the registration even though an opaque pointer is given. Only the
    // drag callback goes, and the others stay until the next step.
    tesk_set_drag_callback(nullptr, &marker);
    EXPECT_EQ(TeskGlobal::dragCallback().current(), nullptr);
    // Removing the compositor table takes the raw and text input callbacks with it, though neither
    // was reset by its own function.
    tesk_set_compositor_callbacks(nullptr);
    EXPECT_EQ(TeskGlobal::compositorCallbacks().current(), nullptr);
    EXPECT_EQ(TeskGlobal::rawCallbacks().current(), nullptr);
    EXPECT_EQ(TeskGlobal::textInputCallback().current(), nullptr);
}

// The script thread registers while the main thread reads: every table read
// is one that was published whole.
TEST(CallbackTablesTest, TablesSetFromAnotherThreadAreReadWhole) {
    static int markers[2];
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 2000; ++round) {
            // Marker and function belong together: even rounds pair markers[0] with null, odd
            // rounds markers[1] with `focused`. A read that mixed two tables would show a pair
            // that was never registered.
            int* marker = &markers[round % 2];
            const TeskRawCallbacks raw{marker, round % 2 ? focused : nullptr, nullptr, nullptr};
            tesk_set_raw_callbacks(&raw);
        }
        done = true;
    });
    int reads = 0;
    // Goes on after the writer is done until one table has been read. It cannot hang, as the last
    // round, 1999, leaves its table registered.
    while (!done || reads == 0) {
        // Null until the first registration. Both checks use this one result, as a second call to
        // current() could return a newer table.
        if (const auto table = TeskGlobal::rawCallbacks().current()) {
            const bool second = table->opaque == &markers[1];
            EXPECT_EQ(table->windowFocusChanged != nullptr, second);
            ++reads;
        }
    }
    writer.join();
    tesk_set_raw_callbacks(nullptr);
    EXPECT_GT(reads, 0);
}

} // namespace
