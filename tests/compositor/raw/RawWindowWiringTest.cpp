/*
 * Runs raw windows on a fake session and checks what passes between the C interface, the
 * compositor and the output. Creation settings go down to the output; its events come back up
 * through the callback bundle, and recorder_ turns each C callback into a text line that the tests
 * compare in order. Tests that send events do so from the session's duringPump, so that they
 * arrive while processInputEvents is running. A window destroyed in that time stays until the pump
 * has returned. Several tests call recorder_.take() first, just to discard the lines of their own
 * setup.
 */
#include "RawWindowFixture.h"

#include "compositor/WindowCreation.h"
#include "renderer/VulkanDeviceSelection.h"
#include "tests/compositor/support/CallbackRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace TeskTest {
namespace {

using Lines = std::vector<std::string>;

// Raw windows with every C callback registered to a recorder.
class RawWindowWiringTest : public RawWindowFixture {
protected:
    // Registered before a test body creates a window, so the reports made during creation are
    // recorded too.
    RawWindowWiringTest() { recorder_.registerAll(); }
    // The callbacks hold the address of recorder_, which is destroyed before the base fixture.
    // Passing null for the compositor table silences the raw callbacks as well, so whatever the
    // base tears down later cannot write into a dead recorder.
    ~RawWindowWiringTest() override { tesk_set_compositor_callbacks(nullptr); }

    // The options start zeroed, which leaves the has... flags false and so selects the defaults.
    // Just the pointer to the display name is stored, so the string must outlive the options; the
    // callers pass literals.
    static TeskWindowCreateOptions rawOptions(const char* display) {
        TeskWindowCreateOptions options{};
        options.role = TESK_WINDOW_ROLE_RAW;
        options.display = display;
        return options;
    }

    // The window's output, held beyond the window's lookup.
    std::shared_ptr<FakeRawOutput> heldOutput(uint32_t id) {
        // The cast gives null for an unknown window or another kind of output, so a caller has to
        // check the result.
        return std::dynamic_pointer_cast<FakeRawOutput>(compositor_.getOutput(id));
    }

    CallbackRecorder recorder_;
};

TEST_F(RawWindowWiringTest, AFinishedRawWindowIsReportedActiveAndTheFirstTakesTheKeyboard) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // The output is reported active before the focus arrives, so a listener knows the window can
    // show something when it gets the keyboard.
    EXPECT_EQ(recorder_.take(), (Lines{"output 1 1", "focus 1 1"}));
    EXPECT_TRUE(output(1).attached);
    EXPECT_EQ(session().focused().get(), &output(1));
    ASSERT_EQ(createRawWindow("FAKE-2"), 2u);
    EXPECT_EQ(recorder_.take(), (Lines{"output 2 1"})) << "the focus stays where it is";
    // Finishing each window asks for a focus once. The second request finds window 1 focused and
    // changes nothing, hence two calls but a single focus line.
    EXPECT_EQ(session().ensureFocusCalls, 2);
}

// The request's pointer and keyboard settings, or their defaults, reach the
// output; a window that takes no keyboard is never focused.
struct InputSettingsCase {
    const char* name;
    // While this is false, pointerEvents is ignored and the output accepts pointer events.
    bool hasPointerEvents;
    bool pointerEvents;
    // While this is false, keyboard is ignored and the output gets mode 1: the "defaults" case
    // passes 0 and still expects 1.
    bool hasKeyboard;
    int32_t keyboard;
    bool expectedPointerEvents;
    uint32_t expectedKeyboard;
};

TEST_F(RawWindowWiringTest, TheRequestSetsTheOutputsPointerAndKeyboardInput) {
    // A mode that is given but not known, such as 7 or -1, becomes 0 and not the default 1, so
    // such a window gets no focus. The signed request value is thereby never passed on as a huge
    // unsigned one.
    const InputSettingsCase cases[] = {
        {"defaults", false, false, false, 0, true, 1},
        {"no pointer, on demand", true, false, true, 2, false, 2},
        {"no keyboard", true, true, true, 0, true, 0},
        {"unknown mode", false, false, true, 7, true, 0},
        {"negative mode", false, false, true, -1, true, 0},
    };
    for (const InputSettingsCase& settings : cases) {
        SCOPED_TRACE(settings.name);
        TeskWindowCreateOptions options = rawOptions("FAKE-1");
        options.hasAcceptPointerEvents = settings.hasPointerEvents;
        options.acceptPointerEvents = settings.pointerEvents;
        options.hasKeyboardInteractivity = settings.hasKeyboard;
        options.keyboardInteractivity = settings.keyboard;
        const uint32_t id = tesk_create_window(&options);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(output(id).pointerEvents, settings.expectedPointerEvents);
        EXPECT_EQ(output(id).keyboardInteractivity, settings.expectedKeyboard);
        // Just one window exists in each round, so whether anything is focused depends on this
        // window's mode alone.
        EXPECT_EQ(session().focused() != nullptr, settings.expectedKeyboard != 0);
        // Frees FAKE-1 for the next round and takes the focus away with the window; otherwise a
        // focus left from one case would spoil the check of the next.
        ASSERT_TRUE(tesk_destroy_window(id));
    }
}

// Creation has two phases: prepareWindow makes the session and finishWindow wires the window.
// Display changes go to the compositor's hook after the first phase and to the raw callbacks after
// the second.
TEST_F(RawWindowWiringTest, OnceAWindowIsFinishedDisplayChangesReachTheRawCallbacks) {
    int hookCalls = 0;
    compositor_.displaysChangedHook = [&] { ++hookCalls; };
    std::string error;
    TeskWindowCreateOptions options = rawOptions("FAKE-1");
    auto first = TeskInternal::prepareWindow(&options, &error);
    ASSERT_NE(first, nullptr) << error;
    session().reportDisplaysChanged();
    EXPECT_EQ(hookCalls, 1) << "no window finished yet: the compositor's hook hears it";
    // The second phase needs a device, chosen here from the candidates that the first phase
    // collected. The result is null if none is suitable.
    const Vorel::VulkanDeviceCandidate* gpu =
        Vorel::preferredVulkanDeviceCandidate(first->creation->candidates);
    ASSERT_NE(gpu, nullptr);
    ASSERT_NE(TeskInternal::finishWindow(first, gpu->physicalDevice, "native", &error), 0u)
        << error;
    options.display = "FAKE-2";
    auto second = TeskInternal::prepareWindow(&options, &error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(sessionsMade_, 1);
    // One receiver was set while preparing the first window and another when it was finished. A
    // third, set by this preparation, could lead the reports back to the hook although a window is
    // already finished.
    EXPECT_EQ(session().displaysChangedSetters, 2) << "preparing the second installs none";
    recorder_.take();
    session().reportDisplaysChanged();
    EXPECT_EQ(recorder_.take(), (Lines{"displays"}));
    // Still 1 from the earlier report: the callbacks replace the hook and are not called in
    // addition to it.
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(RawWindowWiringTest, EventsOfTheOutputReachTheWindowsConsumersDuringThePump) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    Lines resized;
    compositor_.setWindowResizedHook([&](uint32_t id, int32_t width, int32_t height) {
        resized.push_back(std::to_string(id) + " " + std::to_string(width) + "x" +
                          std::to_string(height));
    });
    recorder_.take();
    const Tesk::OutputCallbacks& events = output(1).bundle();
    // The lambda runs inside processInputEvents, as events from real input would. The bundle
    // reference stays valid because nothing here destroys window 1.
    session().duringPump = [&] {
        events.key(30, 1, 5);
        events.text("a");
        events.keyRepeat(30, 45);
        events.textRepeat("a");
        events.key(30, 0, 50);
        events.modifiers(1, 0, 2, 0);
        events.input(Vorel::InputSample{}); // no UI yet: dropped
        events.resize(200, 100);
        events.focus(false);
    };
    compositor_.processInputEvents();
    // The second argument of key picks the event: key(30, 1, 5) gives "down 1 30 5" and key(30, 0,
    // 50) gives "up 1 30 50". The resize leaves no line here, as it goes to the resize hook.
    EXPECT_EQ(recorder_.take(), (Lines{"down 1 30 5", "text 1 a", "repeat 1 30 45",
                                       "text-repeat 1 a", "up 1 30 50", "modifiers 1 1 0 2 0",
                                       "focus 1 0"}));
    EXPECT_EQ(resized, (Lines{"1 200x100"}));
    EXPECT_EQ(window(1).width, 200);
    EXPECT_EQ(window(1).height, 100);
    // The hook refers to the local `resized`, while the compositor lives on after the test body,
    // so it has to be removed here.
    compositor_.setWindowResizedHook(nullptr);
}

TEST_F(RawWindowWiringTest, ADisplayUnpluggedUnderAWindowSuspendsItUntilItComesBack) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    ASSERT_EQ(createRawWindow("FAKE-2"), 2u);
    // Window 1 needs a presented frame first, so that there is a presentation to suspend.
    ASSERT_TRUE(presentFirstFrame(1));
    recorder_.take();
    // Both flags are set to the opposite of what is expected after the unplugging, so the checks
    // below show that the unplugging itself changed them.
    window(1).needsPresent = true;
    window(1).redrawWanted = false;
    ASSERT_TRUE(session().unplug("FAKE-1"));
    // The focus moves to window 2 before window 1's output is reported inactive. The change of
    // displays comes last, when the windows have already been dealt with.
    EXPECT_EQ(recorder_.take(), (Lines{"focus 1 0", "focus 2 1", "output 1 0", "displays"}));
    EXPECT_TRUE(compositor_.windowExists(1));
    EXPECT_FALSE(window(1).needsPresent) << "the pending frame is dropped";
    EXPECT_TRUE(window(1).redrawWanted);
    EXPECT_FALSE(window(1).renderer->can_render()) << "its presentation was suspended";

    const size_t presents = output(1).presentedAt.size();
    // Asks for a frame by hand while the output is gone. Nothing may be presented, and the skipped
    // frame must not start the back-off that follows a failed one.
    window(1).needsPresent = true;
    compositor_.presentWindow(1);
    EXPECT_EQ(output(1).presentedAt.size(), presents);
    EXPECT_FALSE(compositor_.rawPresentBackOff(1)) << "not due is no failure";

    session().replug("FAKE-1");
    // There is no focus line: window 2 keeps the keyboard when the display of window 1 returns.
    EXPECT_EQ(recorder_.take(), (Lines{"output 1 1", "displays"}));
    EXPECT_TRUE(presentFirstFrame(1)) << "presentation resumes on the output";
    EXPECT_EQ(output(1).presentedAt.size(), presents + 1);
}

TEST_F(RawWindowWiringTest, AWindowDestroyedByItsOwnEventGoesWhenThePumpReturns) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    ASSERT_EQ(createRawWindow("FAKE-2"), 2u);
    // A weak pointer watches the output without keeping it alive, so its expiry proves that the
    // compositor let go of it.
    const std::weak_ptr<Tesk::PlatformOutput> gone = compositor_.getOutput(1);
    recorder_.take();
    recorder_.during = [&] {
        // `during` runs after every line, so the condition limits the destruction to the key
        // press. Asking twice checks that a repeated request does no harm.
        if (recorder_.lines.back() == "down 1 30 5") {
            tesk_destroy_window(1);
            tesk_destroy_window(1);
        }
    };
    bool existedAfterItsDestroy = false;
    // This reference points into the output of the window being destroyed. It stays usable for the
    // second key event because the destruction waits for the end of the pump.
    const Tesk::OutputCallbacks& events = output(1).bundle();
    session().duringPump = [&] {
        events.key(30, 1, 5);
        existedAfterItsDestroy = compositor_.windowExists(1);
        events.key(30, 0, 6);
    };
    compositor_.processInputEvents();
    recorder_.during = nullptr;
    EXPECT_TRUE(existedAfterItsDestroy);
    EXPECT_FALSE(compositor_.windowExists(1));
    EXPECT_TRUE(gone.expired());
    // The key release still reaches the window after the request. The focus lines follow it
    // because they belong to the destruction, which takes place after the pump.
    EXPECT_EQ(recorder_.take(), (Lines{"down 1 30 5", "up 1 30 6", "focus 1 0", "focus 2 1"}));
}

// A pump that fails (lost input, say) reaches the caller; what was asked for
// during it happens when a pump next returns.
TEST_F(RawWindowWiringTest, AFailingPumpKeepsTheDestructionsAskedForDuringIt) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    session().duringPump = [&] {
        // The request comes before the exception, so it is pending when the pump is left by the
        // throw.
        tesk_destroy_window(1);
        throw std::runtime_error("Raw input dispatch failed");
    };
    EXPECT_THROW(compositor_.processInputEvents(), std::runtime_error);
    EXPECT_TRUE(compositor_.windowExists(1));
    // Without this the second pump would throw again and the kept request would not be carried
    // out.
    session().duringPump = nullptr;
    compositor_.processInputEvents();
    EXPECT_FALSE(compositor_.windowExists(1));
}

TEST_F(RawWindowWiringTest, AnOutputKeptBeyondItsWindowReachesItNoMore) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // The shared pointer keeps the output alive past its window, as another holder might, so its
    // bundle can still be looked at after the destruction.
    const std::shared_ptr<FakeRawOutput> kept = heldOutput(1);
    ASSERT_NE(kept, nullptr);
    recorder_.take();
    ASSERT_TRUE(tesk_destroy_window(1));
    EXPECT_EQ(recorder_.take(), (Lines{"focus 1 0"})) << "the focus left before the bundle did";
    const Tesk::OutputCallbacks& bundle = kept->bundle();
    // Each callback must be empty, so that a late event finds nothing to call instead of reaching
    // a window that is gone.
    EXPECT_FALSE(bundle.input || bundle.key || bundle.keyRepeat || bundle.text ||
                 bundle.textRepeat || bundle.modifiers || bundle.resize || bundle.outputState ||
                 bundle.focus || bundle.suspend || bundle.redraw);
    EXPECT_FALSE(kept->attached);
}

TEST_F(RawWindowWiringTest, AWindowThatAsksForItsEndWhileBeingFinishedGoesAtTheNextPump) {
    recorder_.during = [&] {
        // This line is written while the window is being finished, so the request comes from
        // inside the creation call. That call still succeeds and returns id 1.
        if (recorder_.lines.back() == "output 1 1") {
            tesk_destroy_window(1);
        }
    };
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    recorder_.during = nullptr;
    EXPECT_TRUE(compositor_.windowExists(1));
    compositor_.processInputEvents();
    EXPECT_FALSE(compositor_.windowExists(1));
    // The windows hold the session and the compositor keeps just a weak pointer, so the session
    // ends with the last window.
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);
}

TEST_F(RawWindowWiringTest, ACreationDroppedBeforeItsSecondPhaseReleasesTheOutputAndSession) {
    std::string error;
    const TeskWindowCreateOptions options = rawOptions("FAKE-1");
    auto pending = TeskInternal::prepareWindow(&options, &error);
    ASSERT_NE(pending, nullptr) << error;
    pending.reset();
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);
    // Wayland can be reserved only if the raw reservation has gone as well. The lease returned
    // here is a temporary that ends with this statement, which lets the raw window below reserve
    // its own back end.
    EXPECT_NE(compositor_.reserveBackend(Tesk::OutputBackend::Wayland, error), nullptr) << error;
    EXPECT_EQ(createRawWindow("FAKE-1"), 2u) << "the dropped creation used id 1";
}

// Every wait for a presented frame times out: a renderer that presented once
// cannot stop presenting.
class RawWindowThatCannotStopTest : public RawWindowWiringTest {
protected:
    // Set in the constructor, before a test creates a window. `@1+` covers the first call and all
    // later ones, while the `@1` in the class further down hits the first alone.
    RawWindowThatCannotStopTest() { layer_.setFaults("fail=vkWaitForPresentKHR@1+:VK_TIMEOUT"); }
};

TEST_F(RawWindowThatCannotStopTest, KeepsPresentingWhenItsDisplayIsUnplugged) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    ASSERT_TRUE(presentFirstFrame(1));
    recorder_.take();
    window(1).needsPresent = true;
    EXPECT_FALSE(session().unplug("FAKE-1")) << "the window refused to stop";
    // The focus has already left when the window refuses. With the display still in use, neither
    // "output 1 0" nor "displays" is reported.
    EXPECT_EQ(recorder_.take(), (Lines{"focus 1 0"}));
    EXPECT_TRUE(output(1).active);
    EXPECT_TRUE(window(1).needsPresent) << "the pending frame stays";
    EXPECT_TRUE(window(1).renderer->can_render());
}

// The first device the renderer makes cannot be created.
class RawWindowWithoutDeviceTest : public RawWindowWiringTest {
protected:
    RawWindowWithoutDeviceTest() {
        layer_.setFaults("fail=vkCreateDevice@1:VK_ERROR_INITIALIZATION_FAILED");
    }
};

TEST_F(RawWindowWithoutDeviceTest, AFailedSecondPhaseReleasesTheOutputAndTheSession) {
    EXPECT_EQ(createRawWindow("FAKE-1"), 0u);
    EXPECT_TRUE(recorder_.take().empty()) << "nothing was wired";
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);
    std::string error;
    const TeskWindowCreateOptions options = rawOptions("FAKE-1");
    // Preparing a window on the same display succeeds only if the failed creation gave the output
    // back. Ids are not reused, so this one gets 2.
    const auto again = TeskInternal::prepareWindow(&options, &error);
    ASSERT_NE(again, nullptr) << error << ": the display is free again";
    EXPECT_EQ(again->creation->window->id, 2u) << "the failed window used id 1";
}

} // namespace
} // namespace TeskTest
