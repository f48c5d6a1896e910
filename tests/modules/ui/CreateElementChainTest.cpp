/*
 * Runs createElement and setGeometry from script against recording C functions and compares the
 * calls they leave, in order, with the expected text. A description becomes a chain of tasks:
 * creates in pre-order, then bindings, then attachments, each queued only when the one before it
 * has completed. The tests therefore pump the process thread queue and the promise completions by
 * turns, or stop between them to fail a call, close the queue or restart the engine. They share
 * the fixture's call record, whose element numbers start at 100, and the registry of callback
 * contexts.
 */
#include "CreateElementFixture.h"
#include "InputEventFixture.h"
#include "modules/ui/UiInputBridge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Module::UserInterfaceInternal::registeredCallbackContexts;
using Vorel::Testing::creationCalls;
using Vorel::Testing::uiCallRecord;

// Adds views of the shared record that leave out the setters a test does not care about, so an
// expectation names only the calls whose order matters to it.
class CreateElementChainTest : public Vorel::Testing::CreateElementFixture {
protected:
    // The calls whose names begin with one of the given prefixes, in order.
    std::string callsNamed(std::initializer_list<const char*> names) {
        // The names must not be prefixes of one another: the inner loop does not stop at a match,
        // so a call matching two names would be listed twice.
        std::vector<std::string> picked;
        for (const std::string& call : calls()) {
            for (const char* name : names) {
                // Searching from position 0 only makes this a prefix test, so a name that appears
                // inside a call's arguments does not count.
                if (call.rfind(name, 0) == 0) {
                    picked.push_back(call);
                }
            }
        }
        return joined(picked);
    }

    // Looks at the registry itself rather than at the recorded calls, so a handler that was undone
    // but left enabled is noticed.
    bool anyContextActive() {
        for (const auto& context : registeredCallbackContexts()) {
            if (context->isActive()) {
                return true;
            }
        }
        return false;
    }

    // Lets the first `skips` calls of that name succeed and fails the next one. The setting stays
    // in the record until it is overwritten, as forgetCalls() does not touch it.
    void failOn(const char* name, int skips = 0) {
        uiCallRecord().failing = name;
        uiCallRecord().failingSkips = skips;
    }
};

TEST_F(CreateElementChainTest, ElementsAreMadeInPreOrderAndAttachedUnderTheirParentsButNotTheRoot) {
    // Numbers follow creation: the root is 100, its first child 101, the grandchild 102 and the
    // second child 103. No attachment is made before the last create.
    EXPECT_EQ(createOn(1, "{child: [{child: [{}]}, {}]}"), "resolved:100");
    EXPECT_EQ(callsNamed({"createElement", "attach"}),
              "createElement(1) createElement(1) createElement(1) createElement(1) "
              "attach(1,100,101) attach(1,101,102) attach(1,100,103)");
}

TEST_F(CreateElementChainTest, NumbersInChildAttachExistingElementsAndOtherEntriesAreIgnored) {
    // An object in place of the list counts as no children, so only the root is made.
    EXPECT_EQ(createOn(1, "{child: {}}"), "resolved:100");
    EXPECT_EQ(count("createElement("), 1u);
    forgetCalls();
    // Two elements are made, the root 100 and the `{}` child 101. The number 7.9 is cut to 7, and
    // both borrowed elements are attached before the made one, although `{}` stands first in the
    // list.
    EXPECT_EQ(createOn(1, "{child: [{}, 42, 'x', null, [1], 7.9]}"), "resolved:100");
    EXPECT_EQ(callsNamed({"createElement", "attach"}),
              "createElement(1) createElement(1) attach(1,100,42) attach(1,100,7) "
              "attach(1,100,101)");
}

// Options, then scroll, then handlers, node by node, all before the first
// attachment; every handler reaches its script function.
TEST_F(CreateElementChainTest, BindingsComeNodeByNodeBeforeAnyAttachment) {
    // The null onTransform sets no handler, and scroll: true stands for scrolling along y with 40.
    EXPECT_EQ(createOn(1, "{onActivate: f, child: [{onPress: f, onTransform: null, scroll: true, "
                          "inputOptions: {longPressMs: 700}}]}"),
              "resolved:100");
    EXPECT_EQ(callsNamed({"setInputOptions", "setScroll", "setInputHandler", "attach"}),
              "setInputHandler(1,100,1,bridge,user,release) setInputOptions(1,101,136,700) "
              "setScroll(1,101,1,y,40) setInputHandler(1,101,0,bridge,user,release) "
              "attach(1,100,101)");
    // The recorded user value is handed back to the bridge as the C side would do it, with an
    // event whose kind f reads as 'press'.
    Vorel::Testing::HandMadeInputEvent press(0);
    Module::UserInterfaceInternal::uiInputBridge(&press.record, uiCallRecord().users.at(0));
    // The bridge leaves the script function to a script thread task, so the queue has to run
    // before `seen` is read.
    runtime.processScriptThreadTasks(0);
    EXPECT_EQ(eval("seen.join(',')"), "press");
}

TEST_F(CreateElementChainTest, OtherCallsRunBetweenTheTasksOfAChain) {
    // Both calls are made in one script, so setPosition is queued while the chain has only its
    // first create waiting. The child's create is queued after that one completes and lands behind
    // setPosition.
    eval("track('tree', ui.createElement(1, {child: [{}]})); track('move', ui.setPosition(1, 5, "
         "{x: 1, y: 2}))");
    runUntilIdle();
    EXPECT_EQ(outcome("tree"), "resolved:100");
    EXPECT_EQ(callsNamed({"createElement", "setPosition", "attach"}),
              "createElement(1) setPosition(1,5,1,2) createElement(1) attach(1,100,101)");
}

// Each completion queues the next task: the queue never holds two of a chain.
TEST_F(CreateElementChainTest, OnlyOneTaskOfAChainWaitsInTheQueue) {
    eval("track('tree', ui.createElement(1, {onPress: f, child: [{}, {}]}))");
    std::vector<uint64_t> drained;
    for (;;) {
        // The budget is passed by pointer, so each pass gets a fresh one and no pass ends early on
        // what an earlier one spent.
        int64_t budget = 1'000'000'000;
        const uint64_t ran = runtime.processProcessThreadTasks(0, &budget);
        // A pass that ran nothing means the last completion queued no further task, so the chain
        // is over.
        if (ran == 0) {
            break;
        }
        drained.push_back(ran);
        // Without this the next task would never be queued and the loop would end after the first
        // create.
        runtime.processPromiseCompletions(0);
    }
    // Three creates, one bind, two attaches.
    EXPECT_EQ(drained, (std::vector<uint64_t>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(outcome("tree"), "resolved:100");
}

// Elements placed by their own box or place are not filled into their parent.
TEST_F(CreateElementChainTest, TheLayoutWarningIsLoggedForElementsWithoutLayoutSizeOrPlace) {
    // Six elements are made and one warning is expected, for the final `{}`. The root has a
    // layout, and the others have an auto size, a width, an aabb or a position.
    EXPECT_EQ(createOn(1, "{layout: {type: 'row'}, child: [{item: {size: {x: 'auto', y: "
                          "'auto'}}}, {item: {width: 5}}, {item: {aabb: {min: {x: 1, y: 2}, "
                          "max: {x: 3, y: 4}}}}, {item: {position: {x: 1, y: 2}}}, {}]}"),
              "resolved:100");
    EXPECT_EQ(callsNamed({"logWarn"}),
              "logWarn(UI createElement: layout is 'none' and no item.size (or "
              "item.width/height) set; defaulting to fill-parent. Use "
              "size:{x:'auto',y:'auto'} to make this explicit.)");
}

// One way for a chain to fail, with the state it must leave.
struct FailureCase {
    const char* description;
    // Name of the recorded call that fails.
    const char* failing;
    // How many calls of that name succeed first; 1 with createElement lets the root be made and
    // fails its child.
    int skips;
    // The text without the "rejected:" that the test puts in front.
    const char* rejection;
    // What the chain removes after the failure.
    const char* undone;
};

// A failed call leaves nothing behind: borrowed children are detached, the
// elements it made are destroyed, newest first, and its handlers disabled.
TEST_F(CreateElementChainTest, EachFailureRejectsWithItsTextAndUndoesWhatWasMade) {
    // In the box case the failing node is 102, so the two siblings after it are never made and do
    // not appear among the destroyed. In the inputOptions case the root's onPress is bound before
    // the child fails, which gives the check for active contexts something to find. In the last
    // case attaching 42 succeeds and attaching 101 fails, so only 42 is detached.
    const FailureCase cases[] = {
        {"{}", "createElement", 0, "Invalid window for createElement", ""},
        {"{child: [{}]}", "createElement", 1, "Invalid window for createElement",
         "destroyElement(1,100)"},
        {"{id: 'x'}", "setElementId", 0, "Failed to set element id for createElement",
         "destroyElement(1,100)"},
        {"{child: [{}, {renderable: {type: 'box'}}, {}, {}]}", "setRenderableBox", 0,
         "Failed to create box renderable for createElement",
         "destroyElement(1,102) destroyElement(1,101) destroyElement(1,100)"},
        {"{}", "setRenderableNone", 0, "Failed to set none renderable for createElement",
         "destroyElement(1,100)"},
        {"{renderable: {type: 'circle'}}", "setRenderableCircle", 0,
         "Failed to create circle renderable for createElement", "destroyElement(1,100)"},
        {"{renderable: {type: 'panel'}}", "setRenderablePanel", 0,
         "Failed to create panel renderable for createElement", "destroyElement(1,100)"},
        {"{renderable: {type: 'sprite'}}", "setRenderableSprite", 0,
         "Failed to create sprite renderable for createElement", "destroyElement(1,100)"},
        {"{renderable: {type: 'mesh'}}", "setRenderableMesh", 0,
         "Failed to create mesh renderable for createElement", "destroyElement(1,100)"},
        {"{renderable: {type: 'polyline'}}", "setRenderablePolyline", 0,
         "Failed to create polyline renderable for createElement", "destroyElement(1,100)"},
        {"{renderable: {type: 'text'}}", "setRenderableText", 0,
         "Failed to create text renderable for createElement", "destroyElement(1,100)"},
        {"{onPress: f, child: [{inputOptions: {}}]}", "setInputOptions", 0,
         "UI.createElement callback bind failed", "destroyElement(1,101) destroyElement(1,100)"},
        {"{child: [42, {}]}", "attach", 1, "UI.createElement attach failed",
         "detach(1,100,42) destroyElement(1,101) destroyElement(1,100)"},
    };
    for (const FailureCase& failure : cases) {
        // Restarts the numbering, as each expected text assumes that its root is 100.
        forgetCalls();
        failOn(failure.failing, failure.skips);
        EXPECT_EQ(createOn(1, failure.description), std::string("rejected:") + failure.rejection)
            << failure.description;
        EXPECT_EQ(callsNamed({"detach", "destroyElement"}), failure.undone) << failure.description;
        EXPECT_FALSE(anyContextActive()) << failure.description;
    }
}

TEST_F(CreateElementChainTest, AFailingBoxAppliesNoPlacementOrLayoutOfItsNode) {
    // The renderable comes before placement and layout within the create task, so its failure ends
    // the task before setPosition or setLayoutType is reached.
    failOn("setRenderableBox");
    EXPECT_EQ(createOn(1, "{layout: {type: 'row'}, renderable: {type: 'box', position: {x: 1, y: "
                          "1}}}"),
              "rejected:Failed to create box renderable for createElement");
    EXPECT_EQ(callsNamed({"setPosition", "setLayoutType"}), "");
}

TEST_F(CreateElementChainTest, AChainCutByTheClosingQueueRejectsWithTheQueuesText) {
    eval("track('tree', ui.createElement(1, {onPress: f, child: [{}]}))");
    int64_t budget = 1'000'000'000;
    // The limit of one task runs the root's create but leaves its completion unprocessed. The
    // queue is closed by the time that completion wants to queue the child's create, so the new
    // task is refused.
    runtime.processProcessThreadTasks(1, &budget);
    runtime.closeProcessThreadTasks();
    runUntilIdle();
    EXPECT_EQ(outcome("tree"), "rejected:Presentation request rejected: runtime is closing");
    EXPECT_EQ(count("createElement("), 1u);
    EXPECT_FALSE(anyContextActive());
}

TEST_F(CreateElementChainTest, AQueuedTaskCancelledByTheClosingQueueRejectsTheCall) {
    eval("track('tree', ui.createElement(1, {}))");
    // Here the create is already in the queue when it closes, which gives the "cancelled" text
    // instead of the "rejected" one, and no C function is called.
    runtime.closeProcessThreadTasks();
    runUntilIdle();
    EXPECT_EQ(outcome("tree"), "rejected:Presentation request cancelled: runtime is closing");
    EXPECT_EQ(allCalls(), "");
}

// The runtime's state goes while a chain holding handler functions waits:
// the sanitizers see nothing freed twice or left over.
TEST_F(CreateElementChainTest, AChainDroppedWithItsRuntimeStateReleasesItsScriptValues) {
    eval("ui.createElement(1, {onPress: f, child: [{onHover: () => {}}, {}]})");
    int64_t budget = 1'000'000'000;
    runtime.processProcessThreadTasks(1, &budget);
    // At this point the root exists and the rest of the chain still holds f and the arrow
    // function. Pumping afterwards must not carry the chain on, hence the single create.
    restartEngine();
    runUntilIdle();
    EXPECT_EQ(count("createElement("), 1u);
}

TEST_F(CreateElementChainTest, SetGeometryCopiesCheckedGeometryToTheMesh) {
    // The 18 numbers are two vertices of nine, so 1 and 0 are both valid indices.
    EXPECT_EQ(settle("ui.setGeometry(1, 2, {vertex: [1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 1, 1, "
                     "1, 1, 0, 0], indices: [1, 0]})"),
              "resolved:true");
    EXPECT_EQ(allCalls(), "setMeshGeometry(1,2,[{1 2 3 4 5 6 7 8 9} {0 0 0 1 1 1 1 0 0}],[1 0])");
    forgetCalls();
    // A null geometry is not refused while it is read: the call is made with null lists and the
    // promise rejects afterwards.
    EXPECT_EQ(settle("ui.setGeometry(1, 2, null)"), "rejected:Element is not a mesh renderable");
    EXPECT_EQ(allCalls(), "setMeshGeometry(1,2,null[],null[])");
    forgetCalls();
    // Bad geometry throws from the call itself instead of rejecting its promise, so thrown() is
    // used from here on. One vertex allows only index 0, and 65537 vertices are one more than
    // allowed. None of these may reach the C function.
    EXPECT_EQ(thrown("ui.setGeometry(1, 2, {vertex: [1]})"),
              "RangeError: vertex flat array length must be a multiple of 9 (x,y,z,r,g,b,a,u,v)");
    EXPECT_EQ(thrown("ui.setGeometry(1, 2, {vertex: [{}], indices: [1]})"),
              "RangeError: mesh index out of range");
    EXPECT_EQ(thrown("ui.setGeometry(1, 2, {vertex: Array.from({length: 65537}, () => ({}))})"),
              "RangeError: mesh has more than 65536 vertices");
    EXPECT_EQ(thrown("ui.setGeometry(1, 2)"),
              "TypeError: Expected at least 3 arguments but received 2");
    EXPECT_EQ(allCalls(), "");
}

TEST_F(CreateElementChainTest, SetGeometryRefusesListsLongerThanAMeshUnread) {
    // 2 ** 32 - 1 is the longest length a script array can have. The 2 ** 31 below no longer fits
    // a signed 32-bit integer, so a length narrowed to one would turn negative and slip under the
    // limit.
    EXPECT_EQ(thrown("ui.setGeometry(1, 2, {vertex: " + unreadableList("2 ** 32 - 1") + "})"),
              "RangeError: mesh has more than 65536 vertices");
    EXPECT_EQ(thrown("ui.setGeometry(1, 2, {vertex: [{}], indices: " +
                     unreadableList("2 ** 31") + "})"),
              "RangeError: mesh has more than 1048576 indices");
    EXPECT_EQ(allCalls(), "");
}

} // namespace
