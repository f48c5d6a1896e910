/*
 * Tests input through the C functions: the record a callback receives, the checks on options, and
 * how handlers are set, replaced and released. press() feeds a sample to the window's input, and
 * the resulting events reach recordEvent, which stores them in the running test's Counts, where
 * recordRelease counts how often each user pointer is let go. Handlers belong to an element and
 * one event kind, or to a window, where each owner keeps a set of eight slots. A user pointer that
 * a call has taken is released once, even if the call then fails.
 */
#include "UiApiFixture.h"

#include "app/InputSample.h"
#include "native/NativeInputHandler.h"
#include "native/PluginCallScope.h"
#include "native/UiProviderScope.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace UiApiTest {
namespace {

// Releases and calls per user pointer.
struct Counts {
    std::map<void*, int> released;
    std::vector<VorelInputEvent> events;
    std::vector<std::string> phases;
};
// The user pointers are the identities being counted, so the C callbacks find their record through
// this global. It is set only while a UiApiInput test lives.
Counts* counts = nullptr;

void recordRelease(void* user) {
    ++counts->released[user];
}

void recordEvent(const VorelInputEvent* event, void*) {
    counts->events.push_back(*event);
    // The stored event is a flat copy whose texts are still pointers, so phase and reason are
    // copied while the callback runs.
    counts->phases.push_back(std::string(event->phase) + ":" + event->reason);
}

class UiApiInput : public UiApiFixture {
protected:
    UiApiInput() {
        counts = &seen;
        tesk_ui_attach(window, createRoot(), button);
        tesk_ui_set_layout_absolute_aabb(window, button, {{0, 0}, {50, 50}, {}, {}});
    }
    ~UiApiInput() override {
        // Releases the handlers still registered while counts and seen exist. The registry belongs
        // to the base class and is destroyed after both.
        registry.clearState();
        counts = nullptr;
    }
    int releasesOf(void* user) { return seen.released[user]; }
    // No release follows the press, so the gesture stays open and later changes to the handlers
    // have something to cancel. The default point lies inside the button's 50 by 50 box.
    void press(Point at = Point(10, 10)) {
        ui().performLayout();
        Vorel::InputSample sample;
        sample.kind = Vorel::InputSample::Press;
        sample.position = at;
        sample.source = "mouse";
        sample.pointerId = "mouse";
        sample.device = "mouse";
        ui().input.dispatch(ui(), sample);
    }

    Counts seen;
    // Made before the constructor body runs but after the base class has set the provider that
    // create() needs.
    const int32_t button = create();
    int userA = 0;
    int userB = 0;
};

TEST(InputRecord, CopiesTheEventAndMarksOptionalValues) {
    Vorel::InputEvent event;
    event.kind = 7;
    event.phase = "move";
    event.windowId = 3;
    event.targetId = 4;
    event.inside = true;
    event.scale = 2;
    event.translation = Point(5, 6);
    event.velocity = Point(7, 8);
    // Backs the record's pointerIds, so it has to live as long as the record is read.
    std::vector<const char*> ids;
    VorelInputEvent record = Vorel::toInputRecord(event, ids);
    EXPECT_EQ(record.kind, 7);
    EXPECT_STREQ(record.phase, "move");
    EXPECT_STREQ(record.reason, "");
    EXPECT_EQ(record.pointerIds, nullptr);
    EXPECT_EQ(record.pointerIdCount, 0u);
    EXPECT_EQ(record.contactFields, 0u);
    EXPECT_EQ(record.pressure, 0.0f);
    EXPECT_EQ(record.hasWorld, 0);
    EXPECT_EQ(record.inside, 1);
    EXPECT_EQ(record.translation.y, 6.0f);
    EXPECT_EQ(record.velocity.x, 7.0f);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // The gaps between fields have to be zero as well. These offsets follow the record's layout
    // and move when a field before them is added or resized.
    for (const size_t padding : {4u, 100u, 260u}) {
        EXPECT_EQ(std::memcmp(bytes + padding, "\0\0\0\0", 4), 0) << padding;
    }

    event.pointerIds = {"a", "b"};
    event.pressure = 0.5f;
    event.contactOrientation = 1.5f;
    event.world = Point(1, 2);
    record = Vorel::toInputRecord(event, ids);
    ASSERT_EQ(record.pointerIdCount, 2u);
    EXPECT_STREQ(record.pointerIds[1], "b");
    // 5 is 1 + 4, one bit for each of the two contact values set above; contactSize was not given
    // and reads 0.
    EXPECT_EQ(record.contactFields, 5u);
    EXPECT_EQ(record.contactOrientation, 1.5f);
    EXPECT_EQ(record.contactSize.x, 0.0f);
    EXPECT_EQ(record.hasWorld, 1);
    EXPECT_EQ(record.world.y, 2.0f);
    EXPECT_EQ(record.hasStartWorld, 0);
}

TEST_F(UiApiInput, OptionsAreValidatedAndRefusedWhole) {
    struct Case {
        std::string name;
        TeskUiInputOptions options;
        int result;
    };
    const float nan = std::nanf("");
    const float infinity = std::numeric_limits<float>::infinity();
    const TeskUiInputOptions good{1, 6, 10, 500, 300, 'a', 0, 0};
    auto with = [&](auto change) {
        TeskUiInputOptions options = good;
        change(options);
        return options;
    };
    // Zero is fine as a tolerance but not as a delay or for the buttons, and the axis letter is
    // case-sensitive: y passes, X does not.
    const std::vector<Case> cases{
        {"valid", good, 1},
        {"no button", with([](auto& o) { o.buttons = 0; }), 0},
        {"NaN tolerance", with([&](auto& o) { o.mouseTolerance = nan; }), 0},
        {"infinite tolerance", with([&](auto& o) { o.touchTolerance = infinity; }), 0},
        {"negative tolerance", with([](auto& o) { o.mouseTolerance = -1; }), 0},
        {"zero tolerances", with([](auto& o) { o.mouseTolerance = o.touchTolerance = 0; }), 1},
        {"zero delay", with([](auto& o) { o.longPressMs = 0; }), 0},
        {"negative delay", with([](auto& o) { o.doubleActivateMs = -5; }), 0},
        {"axis X", with([](auto& o) { o.dragAxis = 'X'; }), 0},
        {"axis y", with([](auto& o) { o.dragAxis = 'y'; }), 1},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(tesk_ui_set_input_options(window, button, each.options), each.result) << each.name;
        EXPECT_EQ(vorel_input_set_options(window, each.options), each.result) << each.name;
        // Bad options are refused before the thread is looked at, so even the second thread leaves
        // no error row.
        if (!each.result) {
            EXPECT_EQ(onOtherThread([&] { return vorel_input_set_options(window, each.options); }), 0);
        }
    }
    EXPECT_TRUE(errors().empty());

    // Setting options leaves hitTarget off unless blockInput is set. A fields value of 0 is stored
    // as 127, seven bits all on.
    tesk_ui_set_input_options(window, button, with([](auto& o) { o.fields = 1; o.buttons = 6; }));
    EXPECT_EQ(at(button).inputOptions->fields, 1u);
    EXPECT_FALSE(at(button).hitTarget);
    tesk_ui_set_input_options(window, button, with([](auto& o) { o.blockInput = 1; }));
    EXPECT_EQ(at(button).inputOptions->fields, 127u) << "0 means all";
    EXPECT_TRUE(at(button).hitTarget);
}

TEST_F(UiApiInput, HandlersReleaseTheirUserOnceWhateverHappens) {
    // Kinds run from 0 to 7. Any other is refused before the user pointer is taken, so the caller
    // still holds it.
    EXPECT_EQ(tesk_ui_set_input_handler(window, button, 8, recordEvent, &userA, recordRelease), 0);
    EXPECT_EQ(tesk_ui_set_input_handler(window, button, static_cast<uint32_t>(-1), recordEvent, &userA, recordRelease), 0);
    EXPECT_EQ(releasesOf(&userA), 0) << "refused before taking it";

    // With a valid kind the call takes the pointer and releases it itself on failure, so the
    // caller must not do so again.
    EXPECT_EQ(tesk_ui_set_input_handler(window, 99, 0, recordEvent, &userA, recordRelease), 0);
    EXPECT_EQ(releasesOf(&userA), 1) << "unknown element";
    EXPECT_EQ(onOtherThread([&] { return tesk_ui_set_input_handler(window, button, 0, recordEvent, &userA, recordRelease); }), 0);
    EXPECT_EQ(releasesOf(&userA), 2) << "wrong thread";

    ASSERT_EQ(tesk_ui_set_input_handler(window, button, 0, recordEvent, &userB, recordRelease), 1);
    EXPECT_TRUE(at(button).hitTarget);
    EXPECT_EQ(releasesOf(&userB), 0);
    press();
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_EQ(seen.events[0].kind, 0);
    EXPECT_EQ(seen.events[0].targetId, button);
    EXPECT_EQ(seen.events[0].windowId, 0u) << "as the recogniser sets it";

    // A null callback removes the handler that holds userB. The press above is still open, so the
    // old handler hears a cancel, and userB is released once.
    ASSERT_EQ(tesk_ui_set_input_handler(window, button, 0, nullptr, &userA, recordRelease), 1);
    EXPECT_EQ(releasesOf(&userA), 2) << "a null callback holds nothing";
    EXPECT_EQ(seen.phases.back(), "cancel:registration-changed");
    EXPECT_TRUE(at(button).hitTarget) << "clearing keeps the flag";
    EXPECT_EQ(releasesOf(&userB), 1) << "replaced, and the cancelled gesture let go";
}

TEST_F(UiApiInput, DestroyingTheElementReleasesItsHandlers) {
    // Two kinds with a user each, so destroying the element has to release both, and the open
    // press still ends in a cancel.
    ASSERT_EQ(tesk_ui_set_input_handler(window, button, 3, recordEvent, &userA, recordRelease), 1);
    ASSERT_EQ(tesk_ui_set_input_handler(window, button, 0, recordEvent, &userB, recordRelease), 1);
    press();
    ASSERT_EQ(tesk_ui_destroy_element(window, button), 1);
    EXPECT_EQ(releasesOf(&userA), 1);
    EXPECT_EQ(releasesOf(&userB), 1);
    EXPECT_EQ(seen.phases.back(), "cancel:owner-destroyed");
}

// An owner is the calling thread's UI-provider scope.
TEST_F(UiApiInput, WindowLevelSetsBelongToTheirOwner) {
    std::vector<std::string> registrations;
    // The last member is told the window and the reason when a set is registered; the failed call
    // for the unknown window must not show up there.
    Vorel::UiProvider provider{&windows, &registry, std::this_thread::get_id(),
                               [&](uint32_t id, const void*, const std::string& reason) {
                                   registrations.push_back(std::to_string(id) + ":" + reason);
                               }};
    int scopeA = 0;
    int scopeB = 0;
    Vorel::setScopedUiProvider(&scopeA, provider);
    Vorel::setScopedUiProvider(&scopeB, provider);
    // Slots are indexed by event kind, and only 0 and 2 hold a callback. Slot 1 has a user but no
    // callback, so that user is not taken: a set accounts for two releases, not three.
    const VorelInputCallback callbacks[8] = {recordEvent, nullptr, recordEvent};
    void* const usersA[8] = {&userA, &userA, &userA};
    void* const usersB[8] = {&userB, &userB, &userB};

    EXPECT_EQ(vorel_input_set_handlers(window, nullptr, usersA, recordRelease), 0);
    EXPECT_EQ(vorel_input_set_handlers(window, callbacks, nullptr, recordRelease), 0);
    EXPECT_EQ(releasesOf(&userA), 0) << "nothing taken";

    Vorel::setUiProviderThreadScope(&scopeA);
    EXPECT_EQ(vorel_input_set_handlers(unknownWindow, callbacks, usersA, recordRelease), 0);
    EXPECT_EQ(releasesOf(&userA), 2) << "once per callback given";
    ASSERT_EQ(vorel_input_set_handlers(window, callbacks, usersA, recordRelease), 1);
    Vorel::setUiProviderThreadScope(&scopeB);
    ASSERT_EQ(vorel_input_set_handlers(window, callbacks, usersB, recordRelease), 1);
    Vorel::clearUiProviderThreadScope();
    // Clearing the scoped providers does not drop their sets; both stay under the scope's address
    // until clearState, which adds two releases of userA to the two from the failed call.
    Vorel::clearScopedUiProvider(&scopeA);
    Vorel::clearScopedUiProvider(&scopeB);

    EXPECT_EQ(ui().windowHandlers.size(), 2u);
    EXPECT_TRUE(ui().windowHandlers.at(&scopeA)->at(0));
    EXPECT_FALSE(ui().windowHandlers.at(&scopeA)->at(1));
    EXPECT_EQ(ui().windowHandlerRefs.at(&scopeB).lock(), ui().windowHandlers.at(&scopeB));
    EXPECT_EQ(registrations, (std::vector<std::string>{"1:registration-changed", "1:registration-changed"}));
    EXPECT_EQ(releasesOf(&userA), 2);
    registry.clearState();
    EXPECT_EQ(releasesOf(&userA), 4);
    EXPECT_EQ(releasesOf(&userB), 2);
}

// A window-level handler hears the window as its target, whatever lies
// under the pointer; an element's handler hears its element.
TEST_F(UiApiInput, WindowLevelEventsNameTheWindowAsTheirTarget) {
    const VorelInputCallback callbacks[8] = {recordEvent};
    void* const users[8] = {&userA};
    ASSERT_EQ(vorel_input_set_handlers(window, callbacks, users, nullptr), 1);
    // The press lands on the button, yet the event names target 0 and not the button's id.
    press();
    ASSERT_EQ(seen.events.size(), 1u);
    EXPECT_EQ(seen.events[0].targetId, 0);
    EXPECT_EQ(seen.events[0].ownerId, 0);
}

// Code of a native module acts under the module's own key, though it runs
// in the runtime's scope: two modules and the script keep a set each.
TEST_F(UiApiInput, EachNativeModuleOwnsItsWindowLevelSet) {
    int runtime = 0;
    int moduleA = 0;
    int moduleB = 0;
    Vorel::setScopedUiProvider(&runtime, Vorel::UiProvider{&windows, &registry, std::this_thread::get_id(), {}});
    Vorel::setUiProviderThreadScope(&runtime);
    const VorelInputCallback callbacks[8] = {recordEvent};
    void* const usersA[8] = {&userA};
    void* const usersB[8] = {&userB};
    // Four calls make three sets: module A, module B and, for the null owner, the runtime's scope.
    // The second call for A replaces its first set and releases userA once; the runtime's set uses
    // userA too and still holds it.
    for (const void* owner : {static_cast<const void*>(&moduleA), static_cast<const void*>(&moduleB),
                              static_cast<const void*>(nullptr), static_cast<const void*>(&moduleA)}) {
        const Vorel::PluginCallScope scope(owner);
        ASSERT_EQ(vorel_input_set_handlers(window, callbacks, owner == &moduleB ? usersB : usersA,
                                           recordRelease),
                  1);
    }
    Vorel::clearUiProviderThreadScope();
    Vorel::clearScopedUiProvider(&runtime);

    EXPECT_EQ(ui().windowHandlers.size(), 3u);
    EXPECT_TRUE(ui().windowHandlers.count(&moduleA) && ui().windowHandlers.count(&moduleB) &&
                ui().windowHandlers.count(&runtime));
    EXPECT_EQ(releasesOf(&userA), 1) << "the first set of module A was replaced";
}

} // namespace
} // namespace UiApiTest
