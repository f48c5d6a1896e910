/*
 * Checks the table that parks half-created windows until they are taken or dropped. Parking
 * returns a ticket with a token and a view; other threads may read the view, while park, take and
 * drop work only on the thread that made the table here. Another thread gives a window up by
 * calling abandon, which only marks it for a later sweep on the owning thread.
 */
#include "compositor/PendingWindowTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Sets distinct, non-default values so that the tests can tell whether the view was filled from
// both the options and the creation data.
std::unique_ptr<TeskInternal::PendingWindow> fullscreenToplevel() {
    auto pending = std::make_unique<TeskInternal::PendingWindow>();
    pending->options.role = TESK_WINDOW_ROLE_WINDOW;
    pending->options.roleOptions.window.hasState = true;
    pending->options.roleOptions.window.hasFullscreen = true;
    pending->options.roleOptions.window.fullscreen = true;
    pending->creation = std::make_unique<Tesk::PendingWindowCreation>();
    pending->creation->width = 640;
    pending->creation->height = 480;
    pending->creation->candidates.resize(2);
    return pending;
}

TEST(PendingWindowTableTest, OtherThreadsReadTheViewButNeitherTakeNorDrop) {
    Tesk::PendingWindowTable table;
    auto pending = fullscreenToplevel();
    const TeskInternal::PendingWindow* parked = pending.get();
    const Tesk::PendingWindowTicket ticket = table.park(std::move(pending));
    ASSERT_EQ(ticket.token, 1u);

    // The results start at the opposite of what is expected, so the checks fail if the thread
    // never assigns them.
    bool tookElsewhere = true;
    bool droppedElsewhere = true;
    Tesk::PendingWindowTicket parkedElsewhere{7, nullptr};
    // Joined at once, so the captured locals outlive the thread and the checks below see its
    // results.
    std::thread([&] {
        EXPECT_EQ(ticket.view->role, TESK_WINDOW_ROLE_WINDOW);
        EXPECT_TRUE(ticket.view->hasState && ticket.view->hasFullscreen && ticket.view->fullscreen);
        EXPECT_EQ(ticket.view->width, 640);
        EXPECT_EQ(ticket.view->height, 480);
        EXPECT_EQ(ticket.view->candidates.size(), 2u);
        tookElsewhere = table.take(ticket.token) != nullptr;
        droppedElsewhere = table.drop(ticket.token);
        parkedElsewhere = table.park(fullscreenToplevel());
    }).join();
    EXPECT_FALSE(tookElsewhere);
    EXPECT_FALSE(droppedElsewhere);
    EXPECT_EQ(parkedElsewhere.token, 0u);
    EXPECT_EQ(table.size(), 1u);

    // The same pointer comes back, so ownership returns to the caller without a copy, and a second
    // take with that token finds nothing.
    EXPECT_EQ(table.take(ticket.token).get(), parked);
    EXPECT_EQ(table.take(ticket.token), nullptr);
    EXPECT_EQ(table.park(nullptr).token, 0u);
    // Tokens start at 1 and 0 means refused. Neither the refused park on the thread nor the null
    // one used up a number, so the second window gets 2.
    EXPECT_EQ(table.park(fullscreenToplevel()).token, 2u);
    EXPECT_TRUE(table.drop(2));
    EXPECT_FALSE(table.drop(2));
}

// A holder on another thread that goes away without the window leaves it to
// the main thread: nothing is destroyed until the sweep there.
TEST(PendingWindowTableTest, AbandonedWindowsAreDroppedOnlyByTheMainThread) {
    Tesk::PendingWindowTable table;
    const Tesk::PendingWindowTicket kept = table.park(fullscreenToplevel());
    const Tesk::PendingWindowTicket given = table.park(fullscreenToplevel());
    std::thread([&] {
        table.abandon(given.token);
        // A sweep from this thread does nothing, so both windows are still counted.
        table.sweep();
        EXPECT_EQ(table.size(), 2u);
    }).join();
    EXPECT_EQ(table.size(), 2u);
    table.sweep();
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.take(given.token), nullptr);
    // The ticket keeps the view alive after its window has been destroyed.
    EXPECT_EQ(given.view->width, 640);
    // Taking sweeps first as well.
    table.abandon(kept.token);
    EXPECT_EQ(table.take(kept.token), nullptr);
    EXPECT_EQ(table.size(), 0u);
}

} // namespace
