// The session lock against the test compositor: every state and every
// refusal.
#include "WaylandFixture.h"

#include "tests/support/wayland/TestSessionLock.h"

#include <wayland-client.h>

namespace TeskTest {
namespace {

class SessionLockTest : public WaylandFixture {
protected:
    SessionLockTest() : WaylandFixture({.secondOutput = true}) {}

    void SetUp() override {
        ASSERT_TRUE(session_->connect());
        // The tests pick outputs by name, and names arrive in events after connecting. Without
        // this wait a lock could be refused because its output is not known yet.
        ASSERT_TRUE(pumpUntil([&] {
            return session_->outputs().size() == 2 && session_->outputs()[1].name == "HEADLESS-2";
        }));
    }

    std::unique_ptr<WaylandClient> lockOn(const std::string& display) {
        auto client = makeClient();
        // Meant for locks that should succeed: a failure is recorded with the client's own error
        // text. Tests that expect a refusal call initialize_lock_surface themselves.
        EXPECT_TRUE(client->initialize_lock_surface(display)) << client->last_error();
        return client;
    }

    const std::string& state() { return session_->sessionLock().state(); }
};

TEST_F(SessionLockTest, LockWindowsOnEveryOutputLockTheSessionUntilUnlocked) {
    // A frozen output never shows the lock's cover, so the lock stays pending.
    control().run("output set HEADLESS-2 frozen on");
    auto first = lockOn("HEADLESS-1");
    EXPECT_EQ(state(), "locking");
    // Still locking: only a held lock can be ended.
    EXPECT_FALSE(session_->sessionLock().unlock(session_->globals().display));
    // The second window joins the lock that is still pending. The output is thawed only
    // afterwards, so both windows exist before the lock can complete.
    auto second = lockOn("HEADLESS-2");
    control().run("output set HEADLESS-2 frozen off");
    EXPECT_TRUE(first->configured());
    // Each lock surface takes the size of its own output, so the two widths show that the names
    // led to the right outputs.
    EXPECT_EQ(first->width(), 1280);
    EXPECT_EQ(second->width(), 1920);
    present(*first, 0xFF000000);
    present(*second, 0xFF000000);
    // The client's state and the compositor's are checked separately, as one could change without
    // the other.
    ASSERT_TRUE(pumpUntil([&] { return state() == "locked"; }));
    EXPECT_TRUE(control().waitFor("locked"));

    EXPECT_TRUE(session_->sessionLock().unlock(session_->globals().display));
    EXPECT_EQ(state(), "unlocked");
    EXPECT_TRUE(control().waitFor("unlocked"));
    // The windows stay; a new lock window starts a new lock.
    first.reset();
    second.reset();
    // Freezing an output again keeps the new lock pending, so that "locking" can be observed
    // before it turns into "locked".
    control().run("output set HEADLESS-1 frozen on");
    auto again = lockOn("");
    EXPECT_EQ(state(), "locking");
}

TEST_F(SessionLockTest, AnOutputCarriesOneLockSurfaceUntilItsWindowGoes) {
    auto first = lockOn("HEADLESS-1");
    auto duplicate = makeClient();
    EXPECT_FALSE(duplicate->initialize_lock_surface("HEADLESS-1"));
    EXPECT_EQ(duplicate->last_error(), "Output already has a lock surface");
    EXPECT_TRUE(first->configured());
    // Destroying the refused client must not release the output, which still belongs to the first
    // one.
    duplicate.reset();
    EXPECT_TRUE(first->hasLockSurface());

    first.reset();
    // Works only if destroying the first window gave its output back; otherwise this would be
    // refused as a duplicate too.
    auto replacement = lockOn("HEADLESS-1");
    EXPECT_NE(session_->sessionLock().lock(), nullptr);
}

TEST_F(SessionLockTest, UnknownOutputsAreRefused) {
    auto client = makeClient();
    EXPECT_FALSE(client->initialize_lock_surface("DP-9"));
    EXPECT_EQ(client->last_error(), "Lock output not found");
    // The name is checked before any lock is requested, so a wrong one does not leave the session
    // locking.
    EXPECT_EQ(state(), "unlocked");
}

TEST_F(SessionLockTest, ALockTheCompositorRefusesFinishesForGood) {
    TestSessionLock other;
    other.lock();
    // The other lock must be in force first, or the compositor might grant the request below.
    ASSERT_TRUE(control().waitFor("locked"));
    auto refused = makeClient();
    EXPECT_FALSE(refused->initialize_lock_surface("HEADLESS-1"));
    EXPECT_EQ(refused->last_error(), "Compositor refused the session lock");
    EXPECT_EQ(state(), "finished");
    auto later = makeClient();
    // Even a different output is refused now, and with another message: once finished, the
    // session's lock is reported as unavailable.
    EXPECT_FALSE(later->initialize_lock_surface("HEADLESS-2"));
    EXPECT_EQ(later->last_error(), "Compositor session locking is unavailable");
    // This session holds no lock, so it has none to end, and the other holder's lock is not its to
    // release.
    EXPECT_FALSE(session_->sessionLock().unlock(session_->globals().display));
}

class SessionLockUnavailable : public WaylandFixture {
protected:
    SessionLockUnavailable() : WaylandFixture({.without = "ext_session_lock_manager_v1"}) {}
};

TEST_F(SessionLockUnavailable, EveryLockWindowIsRefused) {
    // Without the protocol the error is the same for an empty display name and for an existing
    // output.
    for (const char* display : {"", "HEADLESS-1"}) {
        auto client = makeClient();
        EXPECT_FALSE(client->initialize_lock_surface(display));
        EXPECT_EQ(client->last_error(), "Compositor session locking is unavailable");
    }
}

} // namespace
} // namespace TeskTest
