/*
 * Checks that ending input early reports the right reason, reaches the right handlers and leaves
 * no state behind, whether the request comes from a cancel sample, a cancelInput call or a change
 * to the element tree. Each test builds a small tree in the InputUi fixture, feeds it samples with
 * hand-picked timestamps and compares the log that take() returns and empties. Requests made while
 * handlers run go into pendingCancels and are worked off after the dispatch, so some tests also
 * look at that queue, at depth and at the contacts map once the outermost call has returned.
 */
#include "tests/ui/InputFixture.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using UiTest::InputUi;
using UiTest::Log;
using Vorel::InputSample;
using K = Vorel::InputKind;

// Flattens the queue to "reason@elementId" strings in queue order, so that one comparison covers
// reasons, targets and order.
std::vector<std::string> pendingReasons(const Vorel::UiInput& input) {
    std::vector<std::string> reasons;
    for (const auto& request : input.pendingCancels) {
        reasons.push_back(request.reason + "@" + std::to_string(request.elementId));
    }
    return reasons;
}

TEST(UiInputCancelTest, RequestsFromHandlersWaitForTheDispatchToFinish) {
    InputUi t;
    const int32_t a = t.box(-1, {0, 0}, {100, 100});
    const int32_t b = t.box(-1, {100, 0}, {200, 100});
    const int32_t child = t.box(a, {0, 0}, {50, 50});
    t.handle(child, {K::Press}, "c");
    std::vector<std::string> queued;
    // The queue is copied inside the handler because it is empty again by the time release()
    // returns. Moving the child from a to b queues two requests for it, the reparenting first and
    // then the detachment.
    t.at(child).handlers[Vorel::kindIndex(K::Activate)] = [&](const Vorel::InputEvent&) {
        t.ui->attach(b, static_cast<uint64_t>(child));
        queued = pendingReasons(t.ui->input);
        t.log.push_back("c:Activate:");
    };
    t.press({10, 10}, 0);
    t.release({10, 10}, 1);
    EXPECT_EQ(queued, (std::vector<std::string>{"owner-reparented@" + std::to_string(child),
                                                "owner-detached@" + std::to_string(child)}));
    EXPECT_TRUE(t.ui->input.pendingCancels.empty());
    // Neither request produces an event: the Press had already ended when Activate ran, so there
    // was no contact left to cancel.
    EXPECT_EQ(t.take(), (Log{"c:Press:start", "c:Press:end", "c:Activate:"}));

    // A cancellation asked for by a Press handler runs after the sample.
    t.at(child).handlers[Vorel::kindIndex(K::Press)] = [&](const Vorel::InputEvent& e) {
        t.log.push_back("c:Press:" + e.phase + (e.reason.empty() ? "" : ":" + e.reason));
        if (e.phase == "start") {
            // An element id of -1 with a null key asks for everything to be cancelled, not for one
            // owner.
            t.ui->cancelInput("scroll-stopped", -1, nullptr);
            t.log.push_back("asked");
        }
    };
    // The child now hangs under b, whose box starts at x = 100, so it covers x from 100 to 150 and
    // (110, 10) hits it.
    t.press({110, 10}, 2);
    // "asked" precedes the cancel phase, which shows that cancelInput came back to the handler
    // before the cancellation ran.
    EXPECT_EQ(t.take(), (Log{"c:Press:start", "asked", "c:Press:cancel:scroll-stopped"}));
    EXPECT_EQ(t.ui->input.depth, 0);
}

// Presses a grandchild and then changes the tree above it, so the cancellation has to reach the
// descendants of the element that moved. No dispatch is running at that moment, so the cancel
// event is in the log as soon as the change returns.
TEST(UiInputCancelTest, TreeChangesCancelTheMovedSubtree) {
    struct Case {
        const char* name;
        std::function<void(InputUi&, int32_t parent, int32_t child, int32_t other)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"detach", [](InputUi& t, int32_t parent, int32_t child, int32_t) { t.ui->detach(parent, child); },
         "owner-detached"},
        {"reparent", [](InputUi& t, int32_t, int32_t child, int32_t other) { t.ui->attach(other, child); },
         "owner-reparented"},
        {"make root", [](InputUi& t, int32_t, int32_t child, int32_t) { t.ui->attach(child); }, "owner-detached"},
        {"destroy parent", [](InputUi& t, int32_t parent, int32_t, int32_t) { t.ui->destroyElement(parent); },
         "owner-destroyed"},
    };
    for (const Case& c : cases) {
        InputUi t;
        const int32_t parent = t.box(-1, {0, 0}, {100, 100});
        const int32_t other = t.box(-1, {100, 0}, {200, 100});
        const int32_t child = t.box(parent, {0, 0}, {50, 50});
        const int32_t grandchild = t.box(child, {0, 0}, {20, 20});
        t.handle(grandchild, {K::Press, K::Activate}, "g");
        t.press({10, 10}, 0);
        t.take();
        c.change(t, parent, child, other);
        // One cancel event is expected even for the reparenting, which queues two requests in the
        // test above: the first ends the contact and the second finds nothing to end.
        EXPECT_EQ(t.take(), (Log{std::string("g:Press:cancel:") + c.reason})) << c.name;
        EXPECT_TRUE(t.ui->input.contacts.empty()) << c.name;
    }
}

// Every link of the tree names a live element whose parent is the holder.
void expectConsistentTree(const Vorel::UserInterface& ui, const char* name) {
    for (const uint64_t id : ui.roots) {
        EXPECT_NE(ui.findElement(static_cast<int32_t>(id)), nullptr) << name;
    }
    for (const auto& [id, element] : ui.elements) {
        for (const uint64_t childId : element.children) {
            // The ASSERT below leaves this helper, not the calling test, and keeps a stale child
            // id from being dereferenced.
            const Vorel::UiElement* listed = ui.findElement(static_cast<int32_t>(childId));
            ASSERT_NE(listed, nullptr) << name;
            EXPECT_EQ(listed->parent, id) << name;
        }
    }
}

// Runs each kind of tree change while a Press cancel handler destroys an element taking part in
// it, or drops the whole UI. The change itself triggers the cancellation, so the handler runs in
// the middle of attach, detach or destroyElement, and an element reference taken before the
// handler may be dead after it.
TEST(UiInputCancelTest, StructuralChangesSurviveHandlersThatDestroyWhatTheyChange) {
    using Change = std::function<void(Vorel::UserInterface&, int32_t parent, int32_t child, int32_t other)>;
    // attach has to report failure in all three reparent cases, because the child, the old parent
    // or the new parent is gone once the handlers have run.
    const Change reparent = [](Vorel::UserInterface& ui, int32_t, int32_t child, int32_t other) {
        EXPECT_FALSE(ui.attach(other, static_cast<uint64_t>(child)));
    };
    const Change detach = [](Vorel::UserInterface& ui, int32_t parent, int32_t child, int32_t) {
        ui.detach(parent, static_cast<uint64_t>(child));
    };
    const Change makeRoot = [](Vorel::UserInterface& ui, int32_t, int32_t child, int32_t) { ui.attach(child); };
    const Change destroy = [](Vorel::UserInterface& ui, int32_t parent, int32_t, int32_t) {
        ui.destroyElement(parent);
    };
    // The first three values index victims[] below, so both must keep the same order: child,
    // parent, other. WholeUi has no entry there and has to be branched off before the lookup.
    enum Victim { Child, Parent, NewParent, WholeUi };
    struct Case {
        const char* name;
        Victim victim;
        Change change;
    };
    const Case cases[] = {
        {"reparent, child destroyed", Child, reparent},      {"reparent, new parent destroyed", NewParent, reparent},
        {"reparent, old parent destroyed", Parent, reparent}, {"detach, parent destroyed", Parent, detach},
        {"detach, child destroyed", Child, detach},           {"make root, child destroyed", Child, makeRoot},
        {"destroy, parent destroyed again", Parent, destroy}, {"destroy, ui dropped", WholeUi, destroy},
    };
    for (const Case& c : cases) {
        Vorel::UiRegistry registry;
        InputUi t;
        registry.windows[1] = t.ui;
        const int32_t parent = t.box(-1, {0, 0}, {100, 100});
        const int32_t other = t.box(-1, {100, 0}, {200, 100});
        const int32_t child = t.box(parent, {0, 0}, {50, 50});
        t.box(parent, {50, 50}, {60, 60});
        const int32_t victims[] = {child, parent, other};
        // Stays usable after t.ui is reset, as long as the registry's share keeps the object
        // alive.
        Vorel::UserInterface* ui = t.ui.get();
        t.at(child).handlers[Vorel::kindIndex(K::Press)] = [&, victim = c.victim](const Vorel::InputEvent& e) {
            // The press below also calls this handler, with phase start, and nothing may be
            // destroyed at that point.
            if (e.phase != "cancel") {
                return;
            }
            if (victim == WholeUi) {
                registry.windows.clear();
            } else {
                ui->destroyElement(victims[victim]);
            }
        };
        t.press({10, 10}, 0);
        // Only the registry holds the UI now, as in the running process;
        // when a handler drops it, it must go only once the change returned.
        t.ui.reset();
        c.change(*ui, parent, child, other);
        // Once the UI has been dropped the raw pointer may dangle, so this branch looks at the
        // registry alone.
        if (c.victim == WholeUi) {
            EXPECT_TRUE(registry.windows.empty()) << c.name;
        } else {
            expectConsistentTree(*ui, c.name);
            EXPECT_EQ(ui->findElement(victims[c.victim]), nullptr) << c.name;
        }
    }
}

TEST(UiInputCancelTest, EverythingCancelledByAWildcardSample) {
    InputUi t;
    const int32_t button = t.box(-1, {0, 0}, {100, 100});
    t.handle(button, {K::Press, K::Activate, K::DoubleActivate}, "b");
    t.press({10, 10}, 0);
    t.release({10, 10}, 1);
    t.press({10, 10}, 2);
    auto cancel = InputUi::sample(InputSample::Cancel, {}, 3);
    // Wildcards in all three identity fields make the sample apply whichever pointer made the
    // press. The second press, at 2, is still held when the cancel arrives at 3.
    cancel.pointerId = cancel.device = cancel.source = "*";
    cancel.cancelReason = "focus-lost";
    t.ui->input.dispatch(*t.ui, cancel);
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:end", "b:Activate:", "b:Press:start",
                             "b:Press:cancel:focus-lost"}));
    // The activation record went with it: the next click is a single one.
    t.press({10, 10}, 4);
    t.release({10, 10}, 5);
    // If the activation at 1 were still remembered, this click would pair with it and add
    // b:DoubleActivate.
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:end", "b:Activate:"}));
}

// Two contacts rest on the same button. The cancel names the source touch with a wildcard pointer,
// so the touch contact ends and the mouse contact stays in the map.
TEST(UiInputCancelTest, ADeviceCancelEndsThatDeviceOnly) {
    InputUi t;
    const int32_t button = t.box(-1, {0, 0}, {100, 100});
    t.handle(button, {K::Press}, "b");
    t.press({10, 10}, 0, "touch", "1");
    t.press({20, 10}, 0, "mouse", "mouse");
    t.take();
    auto cancel = InputUi::sample(InputSample::Cancel, {}, 3, "touch", "*");
    cancel.cancelReason = "device-removed";
    t.ui->input.dispatch(*t.ui, cancel);
    EXPECT_EQ(t.take(), (Log{"b:Press:cancel:device-removed"}));
    EXPECT_EQ(t.seen[0].source, "touch");
    EXPECT_EQ(t.ui->input.contacts.size(), 1u);
}

// Each cancel event opens a new contact and queues another request, so a pass cancels one contact
// and sets up the next. The loop has to stop after maxCancelPasses passes. The request left over
// from the last pass is dropped, which is why the queue is empty at the end.
TEST(UiInputCancelTest, HandlersThatKeepCancellingAreCutOff) {
    InputUi t;
    const int32_t button = t.box(-1, {0, 0}, {100, 100});
    int cancels = 0;
    t.at(button).handlers[Vorel::kindIndex(K::Press)] = [&](const Vorel::InputEvent& e) {
        // The nested press comes back here with phase start; returning early keeps the count to
        // cancellations.
        if (e.phase != "cancel") {
            return;
        }
        ++cancels;
        // Press again and ask for another cancellation, for ever.
        t.ui->input.dispatch(*t.ui, InputUi::sample(InputSample::Press, {10, 10}, 1));
        t.ui->cancelInput("loop", -1, nullptr);
    };
    t.press({10, 10}, 0);
    t.ui->cancelInput("loop", -1, nullptr);
    EXPECT_EQ(cancels, Vorel::UiInput::maxCancelPasses);
    EXPECT_TRUE(t.ui->input.pendingCancels.empty());
    EXPECT_EQ(t.ui->input.depth, 0);
}

} // namespace
