#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/DragEventRoute.h"
#include "compositor/HeldDestruction.h"
#include "compositor/RawWindowCallbacks.h"
#include "compositor/TextEditRoute.h"
#include "compositor/WindowCallbackRoute.h"
#include "compositor/WindowCreation.h"
#include "compositor/WindowInputRoute.h"
#include "compositor/tesk_compositor.h"
#include "platform/wayland/TeskDrag.h"
#include "platform/wayland/TextInputEdit.h"
#include "tests/compositor/support/CallbackRecorder.h"
#include "tests/ui/InputFixture.h"
#include "ui/UiRegistry.h"
#include "tests/compositor/support/WindowRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using TeskTest::CallbackRecorder;

// Window records without renderer or output, with the services installed
// and every callback registered to a recorder.
class WindowRoutesTest : public ::testing::Test {
protected:
    WindowRoutesTest() { recorder.registerAll(); }
    ~WindowRoutesTest() override { tesk_set_compositor_callbacks(nullptr); }

    Vorel::Window& addWindow(uint32_t id) { return TeskTest::addWindowRecord(compositor, id); }
    // A UI for the window with one pressable box over its top-left quarter.
    UiTest::InputUi& addUi(uint32_t id) {
        ui.handle(ui.box(-1, {0, 0}, {100, 100}), {Vorel::InputKind::Press}, "box");
        ui.ui->performLayout();
        registry.windows[id] = ui.ui;
        return ui;
    }

    // Outlives the registry, whose teardown cancels the input its handlers record.
    UiTest::InputUi ui;
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
    TeskGlobal::ScopedServices services{{&assets, nullptr, nullptr, &compositor, &registry}};
    CallbackRecorder recorder;
};

TEST_F(WindowRoutesTest, KeyboardEventsReachTheCompositorCallbacks) {
    const Tesk::WindowCallbackRoute route(7);
    route.key(30, 1, 100);
    route.key(30, 2, 101);
    route.key(30, 0, 102);
    route.keyRepeat(30, 103);
    route.text("é");
    route.textRepeat("a");
    route.modifiers(1, 2, 4, 1);
    route.closed();
    EXPECT_EQ(recorder.take(),
              (Lines{"down 7 30 100", "down 7 30 101", "up 7 30 102", "repeat 7 30 103", "text 7 é",
                     "text-repeat 7 a", "modifiers 7 1 2 4 1", "closed 7"}));
}

TEST_F(WindowRoutesTest, NullMembersAndClearedTablesAreSkipped) {
    TeskCompositorCallbacks onlyClose{};
    onlyClose.opaque = &recorder;
    onlyClose.windowClosed = recorder.compositorTable().windowClosed;
    tesk_set_compositor_callbacks(&onlyClose);
    const Tesk::WindowCallbackRoute route(3);
    route.key(30, 1, 0);
    route.text("a");
    route.closed();
    EXPECT_EQ(recorder.take(), (Lines{"closed 3"}));

    tesk_set_compositor_callbacks(nullptr);
    route.closed();
    Tesk::TextEditRoute(3)(TextInputEdit{"x", "", 0, 0, 0, 0}, 1);
    Tesk::DragEventRoute(3)(TeskDrag::Event{});
    Tesk::RawWindowCallbacks::outputState(compositor, 3, true);
    Tesk::RawWindowCallbacks::displaysChanged()();
    EXPECT_TRUE(recorder.take().empty());
}

// A callback that replaces the table finishes on the table it was called
// from; the next event uses the new one.
TEST_F(WindowRoutesTest, ATableReplacedDuringItsCallbackServesTheNextEvent) {
    CallbackRecorder second;
    recorder.during = [&] {
        const TeskCompositorCallbacks replacement = second.compositorTable();
        tesk_set_compositor_callbacks(&replacement);
    };
    const Tesk::WindowCallbackRoute route(2);
    route.key(1, 1, 5);
    recorder.during = nullptr;
    route.key(1, 0, 6);
    EXPECT_EQ(recorder.take(), (Lines{"down 2 1 5"}));
    EXPECT_EQ(second.take(), (Lines{"up 2 1 6"}));
}

TEST_F(WindowRoutesTest, EditsAndDragEventsBecomeCRecords) {
    Tesk::TextEditRoute(4)(TextInputEdit{"hi", "pre", 1, 2, 3, 4}, 9);
    TeskDrag::Event drop;
    drop.phase = "drop";
    drop.elementId = 5;
    drop.x = 1.5f;
    drop.localY = 2.5f;
    drop.mimeType = "text/plain";
    drop.data = {'a', 'b'};
    drop.action = TeskDrag::move;
    Tesk::DragEventRoute(4)(drop);
    TeskDrag::Event leave;
    leave.phase = "leave";
    Tesk::DragEventRoute(4)(leave);
    EXPECT_EQ(recorder.take(),
              (Lines{"edit 4 hi pre 1 2 3 4 9", "drag 4 drop 5 text/plain", "drag 4 leave -1 "}));
    ASSERT_EQ(recorder.drags.size(), 2u);
    EXPECT_EQ(recorder.drags[0].record.x, 1.5f);
    EXPECT_EQ(recorder.drags[0].record.localY, 2.5f);
    EXPECT_EQ(recorder.drags[0].record.action, 2u);
    EXPECT_EQ(recorder.drags[0].data, (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_EQ(recorder.drags[1].record.data, nullptr);
    EXPECT_EQ(recorder.drags[1].record.dataSize, 0u);
}

TEST_F(WindowRoutesTest, SamplesReachTheWindowsUiStampedWithItsId) {
    addWindow(5);
    UiTest::InputUi& target = addUi(5);
    const Tesk::WindowInputRoute route(5, &registry, /*requireRecord=*/true);
    Vorel::InputSample press = UiTest::InputUi::sample(Vorel::InputSample::Press, {10, 10}, 0);
    press.windowId = 99;
    route(press);
    EXPECT_EQ(target.take(), (Lines{"box:Press:start"}));
    EXPECT_EQ(target.seen[0].windowId, 5u);
}

TEST_F(WindowRoutesTest, SamplesWithoutAUiOrRecordAreDropped) {
    const Vorel::InputSample press =
        UiTest::InputUi::sample(Vorel::InputSample::Press, {10, 10}, 0);
    // A record but no UI: input never makes one.
    addWindow(1);
    Tesk::WindowInputRoute(1, &registry, true)(press);
    EXPECT_EQ(registry.get(1), nullptr);
    // A UI but no record: the Wayland route drops it, the raw route does not.
    UiTest::InputUi& target = addUi(2);
    Tesk::WindowInputRoute(2, &registry, true)(press);
    EXPECT_TRUE(target.take().empty());
    Tesk::WindowInputRoute(2, &registry, false)(press);
    EXPECT_EQ(target.take(), (Lines{"box:Press:start"}));
    Tesk::WindowInputRoute(2, nullptr, false)(press);
    EXPECT_TRUE(target.take().empty());
}

// A handler that destroys its window while the event is delivered only
// schedules it; the end of the next event pump destroys it.
TEST_F(WindowRoutesTest, DestructionDuringDeliveryWaitsForThePumpsEnd) {
    addWindow(6);
    std::vector<uint32_t> destroyed;
    compositor.windowDestroyedHook = [&](uint32_t id) { destroyed.push_back(id); };
    const auto hook = Tesk::holdingDestruction(compositor, [&](uint32_t id) {
        EXPECT_TRUE(tesk_destroy_window(id));
        // Nested deliveries keep holding it.
        Tesk::holdingDestruction(compositor, [&] { compositor.destroyWindow(id); })();
        return compositor.windowExists(id);
    });
    EXPECT_TRUE(hook(6u));
    EXPECT_TRUE(compositor.windowExists(6));
    compositor.processInputEvents();
    EXPECT_FALSE(compositor.windowExists(6));
    EXPECT_EQ(destroyed, (std::vector<uint32_t>{6}));
    // Outside a delivery destruction is immediate.
    addWindow(8);
    compositor.destroyWindow(8);
    EXPECT_FALSE(compositor.windowExists(8));
}

TEST_F(WindowRoutesTest, AResizedHookDestroyingTheWindowItResizedWaitsForThePump) {
    addWindow(2);
    compositor.setWindowResizedHook([](uint32_t id, int32_t, int32_t) { tesk_destroy_window(id); });
    Tesk::RawWindowCallbacks::make(compositor, 2, &registry).resize(300, 200);
    EXPECT_EQ(compositor.getWindow(2)->width, 300);
    compositor.processInputEvents();
    EXPECT_FALSE(compositor.windowExists(2));
}

// A handler that cleans the compositor up while its event is delivered
// closes it at once (every window is gone for the C functions) and the
// pump's end tears the windows down; nothing is freed under the handler.
TEST_F(WindowRoutesTest, CleanupDuringDeliveryClosesAtOnceAndTearsDownAtThePumpsEnd) {
    addWindow(3);
    addWindow(4);
    std::vector<uint32_t> destroyed;
    compositor.windowDestroyedHook = [&](uint32_t id) { destroyed.push_back(id); };
    const auto hook = Tesk::holdingDestruction(compositor, [&](uint32_t id) {
        EXPECT_TRUE(tesk_cleanup_compositor());
        EXPECT_TRUE(tesk_cleanup_compositor());
        // The record of the window whose event runs is still there.
        EXPECT_EQ(compositor.windows.at(id)->id, id);
        EXPECT_FALSE(tesk_window_exists(id));
        EXPECT_FALSE(tesk_destroy_window(4));
        EXPECT_EQ(tesk_list_windows(nullptr, 0), 0);
        TeskWindowCreateOptions request{};
        request.role = TESK_WINDOW_ROLE_BACKGROUND;
        std::string error;
        EXPECT_EQ(TeskInternal::prepareWindow(&request, &error), nullptr);
        EXPECT_EQ(error, "Tesk compositor is unavailable");
    });
    hook(3u);
    EXPECT_TRUE(compositor.closing());
    EXPECT_TRUE(destroyed.empty());
    compositor.processInputEvents();
    EXPECT_FALSE(compositor.closing());
    EXPECT_TRUE(compositor.windows.empty());
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<uint32_t>{3, 4}));
    // A closed compositor takes windows again.
    addWindow(9);
    EXPECT_TRUE(tesk_window_exists(9));
}

// The window-destroyed hook cancels UI input; a handler run by that may
// clean up while the window is half torn down.
TEST_F(WindowRoutesTest, CleanupFromTheDestroyedHookWaitsForTheDestructionToEnd) {
    addWindow(5);
    addWindow(6);
    std::vector<std::pair<uint32_t, bool>> seen;
    compositor.windowDestroyedHook = [&](uint32_t id) {
        tesk_cleanup_compositor();
        seen.emplace_back(id, compositor.windows.contains(6));
    };
    EXPECT_TRUE(tesk_destroy_window(5));
    using Seen = std::pair<uint32_t, bool>;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Seen{5, true}));
    EXPECT_EQ(seen[1].first, 6u);
    EXPECT_TRUE(compositor.windows.empty());
    EXPECT_FALSE(compositor.closing());
}

TEST_F(WindowRoutesTest, RawOutputStateFocusSuspendAndRedraw) {
    Vorel::Window& window = addWindow(3);
    Tesk::OutputCallbacks bundle = Tesk::RawWindowCallbacks::make(compositor, 3, &registry);
    window.needsPresent = true;
    window.redrawWanted = false;
    bundle.outputState(false);
    EXPECT_FALSE(window.needsPresent);
    EXPECT_TRUE(window.redrawWanted);
    window.redrawWanted = false;
    bundle.outputState(true);
    EXPECT_TRUE(window.redrawWanted);
    bundle.focus(true);
    Tesk::RawWindowCallbacks::displaysChanged()();
    window.redrawWanted = false;
    bundle.redraw();
    EXPECT_TRUE(window.redrawWanted);
    bundle.key(2, 1, 7);
    bundle.resize(640, 480);
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(recorder.take(),
              (Lines{"output 3 0", "output 3 1", "focus 3 1", "displays", "down 3 2 7"}));
    // Nothing to suspend: no renderer, or no window at all.
    EXPECT_TRUE(bundle.suspend());
    compositor.destroyWindow(3);
    EXPECT_TRUE(bundle.suspend());
    bundle.redraw();
    bundle.outputState(false);
    EXPECT_EQ(recorder.take(), (Lines{"output 3 0"}));
}

} // namespace
