// Input, keys, clipboard, drag and drop, text input and cursors of windows
// made through the C functions, end to end on the test compositor.
#include "CompositorFixture.h"
#include "platform/wayland/WaylandClient.h"
#include "tests/compositor/support/CallbackRecorder.h"
#include "tests/support/ui/HitTargetBox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace TeskTest {
namespace {

constexpr const char* appId = "tesk-input";
constexpr const char* plainText = "text/plain;charset=utf-8";

// Opens a window with a small UI and keeps two separate records of what input does: uiEvents_ is
// filled by the handlers of the box, and recorder by the C callbacks.
class WindowInputTest : public CompositorFixture {
protected:
    WindowInputTest() { recorder.registerAll(); }
    // The UIs go first: their teardown cancels input into handlers that
    // record here.
    ~WindowInputTest() override {
        // Cleared before the UIs are torn down, as a cancelled press would otherwise run the
        // action of a test whose local variables are already gone.
        during_ = nullptr;
        uiRegistry_.clearState();
        tesk_set_compositor_callbacks(nullptr);
    }

    // A focused toplevel of 320 x 240 whose UI has one box, handling
    // presses and activations, over its left half.
    uint32_t openWindow() {
        // Failures in here are EXPECTs, because a gtest ASSERT returns without a value and cannot
        // be used in a function that returns one.
        const TeskWindowCreateOptions request = toplevelRequest(320, 240, appId);
        const uint32_t id = tesk_create_window(&request);
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(presentColour(id, 0.2f, 0.2f, 0.2f));
        EXPECT_TRUE(compositorShows(std::string("mapped app_id=") + appId));
        control().run(std::string("window app_id=") + appId + " focus");
        // The compositor chooses where a toplevel goes, so its position is asked for; pointerAt
        // needs it to turn window coordinates into those of the output.
        const CompositorAnswer state = control().run(std::string("window app_id=") + appId);
        x_ = state.number("x");
        y_ = state.number("y");
        ui_ = uiRegistry_.ensure(id, 320, 240);
        // A root fills the canvas; the box is its left half.
        box_ = TeskTest::addHitTargetBox(*ui_, 160, 240);
        Vorel::UiElement& box = *ui_->findElement(box_);
        // An event is recorded as its name, a colon and its phase. Activations have an empty
        // phase, so they read "Activate:", while a press gives "Press:start" and "Press:end".
        for (const Vorel::InputKind kind : {Vorel::InputKind::Press, Vorel::InputKind::Activate}) {
            box.handlers[Vorel::kindIndex(kind)] = [this](const Vorel::InputEvent& event) {
                uiEvents_.push_back(std::string(Vorel::inputNames[event.kind]) + ":" + event.phase);
                eventWindow_ = event.windowId;
                // Runs last, after the event has been recorded, because the action may destroy the
                // window that the event belongs to.
                if (during_) {
                    during_();
                }
            };
        }
        // The box needs its bounds before a pointer event can hit it.
        ui_->performLayout();
        return id;
    }
    // Takes window coordinates: with the window at 480, 240, the point 20, 20 becomes 500, 260 on
    // the output. It is valid only after openWindow has set the position.
    void pointerAt(double x, double y) {
        control().run("pointer move " + std::to_string(x_ + x) + " " + std::to_string(y_ + y));
    }
    // Matches the whole text anywhere in the record, so an event that came before the call counts
    // too.
    bool sawUi(const std::string& event) {
        return pumpUntil([&] {
            return std::find(uiEvents_.begin(), uiEvents_.end(), event) != uiEvents_.end();
        });
    }
    // Pumps until a recorded line starts with the text.
    bool sawLine(const std::string& start) {
        return pumpUntil([&] { return !linesStartingWith(start).empty(); });
    }
    std::vector<std::string> linesStartingWith(const std::string& start) const {
        std::vector<std::string> found;
        // rfind with position 0 matches only at the start of a line. Tests end a number with a
        // space where more fields follow, so that "30 " does not also match 300.
        std::copy_if(recorder.lines.begin(), recorder.lines.end(), std::back_inserter(found),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        return found;
    }
    // Runs a command the answer to which this process has to serve: events
    // are pumped until it comes, which wakes the wait.
    CompositorAnswer runServing(const std::string& command) {
        // The command blocks until it is answered, and the answer depends on events that this
        // process handles, so it is sent from another thread while this one pumps.
        auto answer = std::async(std::launch::async, [this, command] {
            const CompositorAnswer got = control().run(command);
            const uint64_t one = 1;
            // The answer comes on the control socket, which does not wake a pump waiting for
            // window events; this write does.
            EXPECT_EQ(write(wakeFd_, &one, sizeof one), 8);
            return got;
        });
        // The condition looks only at the future and leaves control() alone, which the other
        // thread is using meanwhile.
        pumpUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // Takes the wake-up back, so that later pumps do not return early because of it.
        uint64_t woken = 0;
        EXPECT_EQ(read(wakeFd_, &woken, sizeof woken), 8);
        return answer.get();
    }

    CallbackRecorder recorder;
    std::shared_ptr<Vorel::UserInterface> ui_;
    int32_t box_ = -1;
    std::vector<std::string> uiEvents_;
    uint32_t eventWindow_ = 0;
    // An action run inside the box's handler, for tests that change windows while an event is
    // being delivered.
    std::function<void()> during_;
    // Top left corner of the window on the output, as it was when openWindow asked.
    double x_ = 0;
    double y_ = 0;
};

TEST_F(WindowInputTest, PointerPressesReachTheWindowsUiTree) {
    const uint32_t id = openWindow();
    // The box ends at x = 160, so the click at 200 must leave no event. The comparison of the
    // whole list below, with only the second click in it, checks that.
    pointerAt(200, 20);
    control().run("pointer click left");
    pointerAt(20, 20);
    control().run("pointer click left");
    ASSERT_TRUE(sawUi("Activate:"));
    EXPECT_EQ(uiEvents_, (std::vector<std::string>{"Press:start", "Press:end", "Activate:"}));
    EXPECT_EQ(eventWindow_, id);
}

TEST_F(WindowInputTest, AHandlerMayDestroyItsWindowWhileItsPressIsDelivered) {
    const uint32_t id = openWindow();
    during_ = [id] { EXPECT_TRUE(tesk_destroy_window(id)); };
    pointerAt(20, 20);
    control().run("pointer button left press");
    ASSERT_TRUE(pumpUntil([&] { return !tesk_window_exists(id); }));
    EXPECT_TRUE(compositorShows(std::string("gone app_id=") + appId));
    // The button is still down when the window goes. Its release then belongs to no window, and
    // settling lets it be handled.
    control().run("pointer button left release");
    settle();
}

// Whatever delivers the event, a handler cleaning the compositor up frees
// nothing under the delivery: its window is gone at once for the C
// functions, the teardown follows the pump, and windows can be made again.
TEST_F(WindowInputTest, AHandlerMayCleanUpTheCompositorWhileItsEventIsDelivered) {
    struct Trigger {
        const char* name;
        // Selects the hook that runs the clean-up: during_ for the box's handler, recorder.during
        // for a C callback.
        bool fromUi;
        std::function<void()> send;
    };
    const std::vector<Trigger> triggers{
        {"press handler", true,
         [this] {
             pointerAt(20, 20);
             control().run("pointer click left");
         }},
        {"key callback", false, [this] { control().run("key tap a"); }},
        {"close callback", false,
         [this] { control().run(std::string("window app_id=") + appId + " close"); }},
    };
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        const uint32_t id = openWindow();
        int cleanups = 0;
        const std::function<void()> cleanUp = [&] {
            // A click can call the handler up to three times, so only the first call cleans up.
            // The counter still counts the others, and the check for 1 below shows that no event
            // follows the clean-up.
            if (cleanups++ == 0) {
                EXPECT_TRUE(tesk_cleanup_compositor());
                EXPECT_FALSE(tesk_window_exists(id));
                EXPECT_FALSE(tesk_set_window_title(id, "after"));
            }
        };
        (trigger.fromUi ? during_ : recorder.during) = cleanUp;
        trigger.send();
        // closing() holds from the clean-up inside the handler until the teardown after the pump,
        // so both the call and its end are waited for.
        ASSERT_TRUE(pumpUntil([&] { return cleanups > 0 && !compositor_.closing(); }));
        // Both hooks refer to locals of this round and are dropped before those go away.
        during_ = nullptr;
        recorder.during = nullptr;
        EXPECT_EQ(cleanups, 1);
        EXPECT_TRUE(compositor_.windows.empty());
        EXPECT_TRUE(control().waitFor(std::string("gone app_id=") + appId));
    }
}

TEST_F(WindowInputTest, KeysTextAndModifiersReachTheCallbacks) {
    const uint32_t id = openWindow();
    const std::string window = std::to_string(id);
    control().run("key tap a");
    // The key's release comes last, so once it is recorded the press and the text are there as
    // well. 30 is the Linux key code of the A key.
    ASSERT_TRUE(sawLine("up " + window + " 30 "));
    EXPECT_EQ(linesStartingWith("down " + window + " 30 ").size(), 1u);
    EXPECT_EQ(linesStartingWith("text " + window),
              (std::vector<std::string>{"text " + window + " a"}));

    control().run("key tap shift+a");
    ASSERT_TRUE(sawLine("text " + window + " A"));
    EXPECT_FALSE(linesStartingWith("modifiers " + window + " 1 0 0 ").empty());
    // Shift has to be reported as released too, or a later key would still seem to be shifted.
    ASSERT_TRUE(sawLine("modifiers " + window + " 0 0 0 "));
}

TEST_F(WindowInputTest, ACloseRequestReachesTheCallbackAndTheWindowStays) {
    const uint32_t id = openWindow();
    control().run(std::string("window app_id=") + appId + " close");
    ASSERT_TRUE(sawLine("closed " + std::to_string(id)));
    EXPECT_TRUE(tesk_window_exists(id));
}

TEST_F(WindowInputTest, TheClipboardRoundTripsThroughTheCFunctions) {
    openWindow();
    // Offering a selection needs an input serial.
    pointerAt(20, 20);
    control().run("pointer click left");
    ASSERT_TRUE(sawUi("Activate:"));
    ASSERT_TRUE(tesk_set_clipboard_text("from tesk \xE2\x82\xAC"));
    // The selection and the control command travel on different sockets, so the offer is given
    // time to arrive before it is asked for.
    settle();
    // This process owns the selection and has to send the text while the command waits, hence
    // runServing. The last three bytes are the euro sign in UTF-8, which must come back unchanged.
    EXPECT_EQ(runServing(std::string("clipboard get ") + plainText).text("text"),
              "from tesk \xE2\x82\xAC");

    control().run("clipboard set " + CompositorControl::quote("from the compositor"));
    char text[64];
    ASSERT_TRUE(pumpUntil([&] {
        // The result counts the copied bytes without the terminator: "from the compositor" has 19.
        // The old selection may still be current at first, so the call is repeated.
        return tesk_get_clipboard_text(text, sizeof text) == 19 &&
               std::string(text) == "from the compositor";
    }));
    // A short buffer gives a cut text and the cut length: 5 bytes hold "from" and the terminator,
    // and 1 byte holds only the terminator.
    EXPECT_EQ(tesk_get_clipboard_text(text, 5), 4);
    EXPECT_STREQ(text, "from");
    EXPECT_EQ(tesk_get_clipboard_text(text, 1), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(WindowInputTest, ADropOnARegisteredElementReachesTheDragCallback) {
    const uint32_t id = openWindow();
    const char* const types[] = {"text/plain"};
    const TeskDropTargetOptions target{types, 1, 1};
    ASSERT_TRUE(tesk_set_drop_target(id, box_, &target));

    // The drag starts near the corner of the output, away from the window, so that it enters the
    // window with the later move.
    control().run("pointer move 1 1");
    control().run("pointer button left press");
    control().run("drag start " + CompositorControl::quote("dropped text"));
    pointerAt(20, 30);
    // A drop counts only once the target has accepted a type, so the button is held until the
    // compositor has seen that.
    ASSERT_TRUE(pumpUntil([&] { return control().run("drag").text("accepted") == "text/plain"; }));
    control().run("pointer button left release");
    const std::string drop = "drag " + std::to_string(id) + " drop " + std::to_string(box_);
    ASSERT_TRUE(sawLine(drop + " text/plain"));
    const auto dropped = std::find_if(recorder.drags.begin(), recorder.drags.end(),
                                      [](const auto& drag) { return drag.phase == "drop"; });
    ASSERT_NE(dropped, recorder.drags.end());
    EXPECT_EQ(std::string(dropped->data.begin(), dropped->data.end()), "dropped text");
    // The position is relative to the box. The box begins at the window's origin, so it equals the
    // 20, 30 given to pointerAt.
    EXPECT_EQ(dropped->record.localX, 20.0f);
    EXPECT_EQ(dropped->record.localY, 30.0f);
    EXPECT_TRUE(compositorShows("drag-finished"));
}

TEST_F(WindowInputTest, TextInputStateReachesTheCompositorAndEditsComeBack) {
    const uint32_t id = openWindow();
    TeskTextInputState state{};
    state.enabled = true;
    state.newFocus = true;
    state.inputId = 7;
    // "hello" is five bytes long, so cursor and anchor at 5 stand at its end with nothing
    // selected.
    state.surroundingText = "hello";
    state.cursor = 5;
    state.anchor = 5;
    state.changeCause = 1;
    ASSERT_TRUE(tesk_set_text_input(id, &state));
    CompositorAnswer shown = control().ask("text");
    // The state reaches the compositor with a later commit, so it is asked again until the input
    // shows as enabled.
    ASSERT_TRUE(pumpUntil([&] {
        shown = control().ask("text");
        return shown.integer("enabled") == 1;
    }));
    EXPECT_EQ(shown.text("surrounding"), "hello");
    EXPECT_EQ(shown.integer("cursor"), 5);

    control().run("text commit " + CompositorControl::quote("hi"));
    // The last field is the inputId given above, which ties the edit to the input it was meant
    // for.
    ASSERT_TRUE(sawLine("edit " + std::to_string(id) + " hi  0 0 0 0 7"));

    // A state the backend refuses is false and leaves the compositor's.
    state.contentPurpose = 14;
    EXPECT_FALSE(tesk_set_text_input(id, &state));
}

TEST_F(WindowInputTest, TheCursorIsSetByBuiltInOrThemeName) {
    const uint32_t id = openWindow();
    WaylandClient& client = *compositor_.getWaylandClient(id);
    pointerAt(20, 20);
    // A Wayland client can set a cursor only with the serial of the pointer entering its surface,
    // so the focus is awaited first.
    ASSERT_TRUE(pumpUntil([&] { return client.pointer_focused(); }));
    struct Case {
        const char* name;
        const char* shown;
    };
    // Built-in names on the left are translated to the cursor theme's names on the right.
    const Case builtIn[] = {{"pointer", "hand2"},
                            {"ibeam", "text"},
                            {"default", "left_ptr"},
                            {"ns-resize", "sb_v_double_arrow"}};
    for (const Case& c : builtIn) {
        EXPECT_TRUE(tesk_set_cursor(id, c.name)) << c.name;
        EXPECT_EQ(client.cursor_name(), c.shown);
    }
    // Built-in names are exact: another case is a theme name.
    tesk_set_cursor(id, "Hand");
    // The name is passed on as given and not turned into "hand2".
    EXPECT_EQ(client.cursor_name(), "Hand");
    // Empty and null names are refused and leave the last cursor name in place.
    EXPECT_FALSE(tesk_set_cursor(id, ""));
    EXPECT_FALSE(tesk_set_cursor(id, nullptr));
    EXPECT_EQ(client.cursor_name(), "Hand");
}

} // namespace
} // namespace TeskTest
