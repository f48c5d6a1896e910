/*
 * Passes hand-made input records to the bridge and checks which of them the script function of a
 * context gets to see. deliver() queues an event and seen() runs the queue before joining the
 * global array, so events sent between two seen() calls wait together, and that is when moves can
 * merge. Releasing a context lets the events queued before it through, while clearing it drops
 * them. The last test delivers from a second thread.
 */
#include "modules/ui/UiInputBridge.h"

#include "InputEventFixture.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UserInterfaceInternal.h"
#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Testing::HandMadeInputEvent;

class UiInputBridgeTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    UiInputBridgeTest() { eval("globalThis.seen = [];"); }

    ~UiInputBridgeTest() override {
        clearAllCallbackContexts();
        for (const auto& context : registeredCallbackContexts()) {
            releaseInputCallback(context.get());
        }
    }

    // The parentheses make the body an expression whose value is the function. Each call uses the
    // same key, so a second one in a test would displace the first.
    UiCallbackContext* handler(const char* body = "(e) => { seen.push(e.interactionId); }") {
        return setCallbackContext(1, 5, "Press", runtime,
                                  runtime.context().eval(std::string("(") + body + ")", "<t>"));
    }

    void deliver(UiCallbackContext* context, const char* interaction) {
        // The record lives only for this call, while the script function runs later in seen(); the
        // bridge must have taken what it needs when it returns.
        HandMadeInputEvent event;
        event.record.interactionId = interaction;
        uiInputBridge(&event.record, context);
    }

    std::string seen() {
        runtime.processScriptThreadTasks(0);
        return eval("seen.join(',')");
    }
};

// A script thread behind a flood finds the latest move where several were
// queued one after another, with their deltas added up; presses, releases
// and the rest come in order, and a move after them is not moved before them.
TEST_F(UiInputBridgeTest, QueuedMovesCollapseIntoTheLatestWithoutPassingOtherEvents) {
    UiCallbackContext* context = handler(
        "(e) => { seen.push(e.interactionId + (e.phase === 'change' ? e.delta.x : '')); }");
    struct Step {
        int kind;
        const char* phase;
        const char* interaction;
        float deltaX;
    };
    // a and b merge into b. d and e merge into e with the delta 1 + 2 = 3, shown as "e3". g and i
    // are both hover moves, but h was queued between them, so both arrive.
    const Step steps[] = {
        {2, "move", "a", 0},   {2, "move", "b", 0}, {0, "start", "c", 0}, {0, "change", "d", 1},
        {0, "change", "e", 2}, {0, "end", "f", 0},  {2, "move", "g", 0},  {2, "enter", "h", 0},
        {2, "move", "i", 0},
    };
    for (const Step& step : steps) {
        HandMadeInputEvent event(step.kind);
        event.record.phase = step.phase;
        event.record.interactionId = step.interaction;
        event.record.delta = {step.deltaX, 0};
        uiInputBridge(&event.record, context);
    }
    EXPECT_EQ(seen(), "b,c,e3,f,g,h,i");
    // An event sent after the queue has been emptied must arrive as well, so merging leaves no
    // stale state behind.
    deliver(context, "after");
    EXPECT_EQ(seen(), "b,c,e3,f,g,h,i,after");
}

// A held press moving reaches two handlers (hover and press) for each
// motion: each handler's moves still collapse into its latest.
TEST_F(UiInputBridgeTest, MovesOfTwoHandlersTakingTurnsCollapseForEach) {
    UiCallbackContext* hover = handler();
    // Registered under another name than hover, so that both contexts are active at once.
    UiCallbackContext* press = setCallbackContext(
        1, 5, "Drag", runtime,
        runtime.context().eval("((e) => { seen.push('p' + e.interactionId); })", "<t>"));
    const char* interactions[] = {"a", "b", "c"};
    for (const char* interaction : interactions) {
        HandMadeInputEvent moved(2);
        moved.record.phase = "move";
        moved.record.interactionId = interaction;
        uiInputBridge(&moved.record, hover);
        HandMadeInputEvent dragged(3);
        dragged.record.phase = "change";
        dragged.record.interactionId = interaction;
        uiInputBridge(&dragged.record, press);
    }
    // The events were queued in turn as a, pa, b, pb, c, pc. Merging only with the event queued
    // last would let all six through; here each handler is left with its own latest.
    EXPECT_EQ(seen(), "c,pc");
}

TEST_F(UiInputBridgeTest, EventsQueuedBeforeTheReleaseStillArrive) {
    UiCallbackContext* context = handler();
    deliver(context, "a");
    deliver(context, "b");
    // The release is queued behind both events, so the context is still there when they run and
    // leaves the registry after them.
    releaseInputCallback(context);
    EXPECT_EQ(seen(), "a,b");
    EXPECT_TRUE(registeredCallbackContexts().empty());
}

TEST_F(UiInputBridgeTest, EventsOfAClearedHandlerAreDropped) {
    UiCallbackContext* context = handler();
    deliver(context, "queued");
    // One event is queued before the clear and one is sent after it. The first shows that the
    // context is checked again when the queue runs, not just on delivery.
    clearCallbackContext(1, 5, "Press", runtime);
    deliver(context, "late");
    EXPECT_EQ(seen(), "");
}

TEST_F(UiInputBridgeTest, EventsOfAClearedRuntimeAreDroppedEvenWhenAlreadyQueued) {
    UiCallbackContext* context = handler();
    deliver(context, "queued");
    // This detaches the context from its runtime, so the later event finds no runtime to be queued
    // on.
    clearCallbackContextsForScripting(runtime);
    deliver(context, "late");
    EXPECT_EQ(seen(), "");
}

TEST_F(UiInputBridgeTest, AThrowingHandlerIsReportedAndKeepsReceiving) {
    UiCallbackContext* context =
        handler("(e) => { seen.push(e.interactionId); throw new Error('handler broke'); }");
    deliver(context, "a");
    deliver(context, "b");
    EXPECT_EQ(seen(), "a,b");
    size_t reports = 0;
    for (const std::string& row : log.errors()) {
        // Only rows with the handler's own message count. Two reports for two events show that the
        // first throw did not switch the handler off.
        reports += row.find("handler broke") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 2u);
}

TEST_F(UiInputBridgeTest, NullRecordsAndUsersAreIgnored) {
    HandMadeInputEvent event;
    // A valid context is given here and a valid record below, so each call tests one null.
    uiInputBridge(nullptr, handler());
    uiInputBridge(&event.record, nullptr);
    EXPECT_EQ(seen(), "");
}

// The C layer delivers and finally releases on the process thread while the
// script thread runs the events already queued.
TEST_F(UiInputBridgeTest, EventsFromAnotherThreadArriveInOrderUpToTheRelease) {
    UiCallbackContext* context = handler();
    constexpr int eventCount = 200;
    std::thread processThread([&] {
        for (int event = 0; event < eventCount; ++event) {
            deliver(context, std::to_string(event).c_str());
        }
        releaseInputCallback(context);
    });
    // The release is queued last and empties the registry only when it runs, so by the end of this
    // loop all 200 events have run too.
    while (!registeredCallbackContexts().empty()) {
        runtime.processScriptThreadTasks(0);
        std::this_thread::yield();
    }
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    processThread.join();
    std::string expected;
    for (int event = 0; event < eventCount; ++event) {
        expected.append(event ? "," : "").append(std::to_string(event));
    }
    EXPECT_EQ(seen(), expected);
}

} // namespace
