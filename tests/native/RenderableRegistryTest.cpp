/*
 * Checks the registry that turns renderables into numbered handles. Registering reads the calling
 * thread's scope, stores a share of the renderable under it and returns a number; resolving gives
 * the raw pointer back only while that scope is set on the calling thread. Handles end one by one
 * through unregistering, by scope, or all at once. The tests set scopes through a guard that
 * restores the previous one, so nested blocks can switch between two scopes.
 */
#include "native/vorel_renderable.h"
#include "scene/Sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Sets the calling thread's renderable scope for its lifetime.
class ScopeOnThisThread {
public:
    // The old scope is read in the initialiser list, before the body replaces it.
    explicit ScopeOnThisThread(void* scope)
        : saved(vorel_renderable_get_thread_scope()) {
        vorel_renderable_set_thread_scope(scope);
    }
    // Guards end in reverse order, so nested ones unwind to the scope that was set before the
    // first.
    ~ScopeOnThisThread() { vorel_renderable_set_thread_scope(saved); }
    // A copy would restore the saved scope a second time, possibly after another guard had set its
    // own.
    ScopeOnThisThread(const ScopeOnThisThread&) = delete;
    ScopeOnThisThread& operator=(const ScopeOnThisThread&) = delete;

private:
    void* saved;
};

class RenderableHandles : public ::testing::Test {
protected:
    // The thread's scope needs no reset here, because the guards inside a test body have ended by
    // now. Registrations do outlive the guards, so both scopes are cleared.
    ~RenderableHandles() override {
        vorel_renderable_clear_scope(&scope);
        vorel_renderable_clear_scope(&otherScope);
    }

    int scope = 0;
    int otherScope = 0;
    // The fixture's own share keeps the sprite alive whatever is unregistered, so its address
    // stays valid for comparison.
    const VorelRenderableRef sprite = std::make_shared<Vorel::Sprite>();
};

// Numbers are process-wide: a refusal takes none, another scope takes the next.
TEST_F(RenderableHandles, HandlesAreNumberedAcrossScopesAndRefusalsTakeNone) {
    uint32_t first = 0;
    {
        const ScopeOnThisThread in(&scope);
        first = vorel_renderable_register(&sprite);
        EXPECT_NE(first, 0u);
        // A null pointer to a reference is refused, unlike a pointer to an empty reference.
        EXPECT_EQ(vorel_renderable_register(nullptr), 0u);
    }
    // The guard's block has ended, so the thread has no scope and registration is refused.
    EXPECT_EQ(vorel_renderable_register(&sprite), 0u);
    const ScopeOnThisThread in(&otherScope);
    // With a first handle of 41, the two refusals give 0 and this one must be 42.
    EXPECT_EQ(vorel_renderable_register(&sprite), first + 1);
}

TEST_F(RenderableHandles, EachRegistrationIsAnOwnerOfItsOwn) {
    const ScopeOnThisThread in(&scope);
    // Observes the sprite without owning it, so expiry shows when the last registration has let
    // go.
    std::weak_ptr<Vorel::Renderable> watch;
    uint32_t first = 0;
    uint32_t second = 0;
    {
        const VorelRenderableRef own = std::make_shared<Vorel::Sprite>();
        watch = own;
        first = vorel_renderable_register(&own);
        second = vorel_renderable_register(&own);
    }
    EXPECT_NE(first, second);
    vorel_renderable_unregister(first);
    EXPECT_EQ(vorel_renderable_resolve(first), nullptr);
    // The share taken by lock() ends with this statement and does not delay the expiry checked
    // below.
    EXPECT_EQ(vorel_renderable_resolve(second), watch.lock().get());
    vorel_renderable_unregister(second);
    EXPECT_TRUE(watch.expired());
    // Unregistering a number that is already gone has no effect.
    vorel_renderable_unregister(second);

    // An empty reference is registered and takes a number, yet resolves to null; a nonzero handle
    // alone does not promise a renderable.
    const VorelRenderableRef empty;
    const uint32_t emptyHandle = vorel_renderable_register(&empty);
    EXPECT_NE(emptyHandle, 0u);
    EXPECT_EQ(vorel_renderable_resolve(emptyHandle), nullptr);
}

TEST_F(RenderableHandles, HandlesResolveOnlyUnderTheirScope) {
    uint32_t mine = 0;
    uint32_t theirs = 0;
    {
        const ScopeOnThisThread in(&otherScope);
        theirs = vorel_renderable_register(&sprite);
    }
    const ScopeOnThisThread in(&scope);
    mine = vorel_renderable_register(&sprite);
    EXPECT_EQ(vorel_renderable_resolve(theirs), nullptr);
    EXPECT_EQ(vorel_renderable_resolve(mine), sprite.get());
    // A new thread starts without a scope, so a handle valid on this thread resolves to nothing
    // there.
    std::thread([mine] { EXPECT_EQ(vorel_renderable_resolve(mine), nullptr); }).join();

    vorel_renderable_clear_scope(&scope);
    // Clearing the null scope must not act as clearing everything: the other scope's handle still
    // resolves below.
    vorel_renderable_clear_scope(nullptr);
    EXPECT_EQ(vorel_renderable_resolve(mine), nullptr);
    const ScopeOnThisThread there(&otherScope);
    EXPECT_EQ(vorel_renderable_resolve(theirs), sprite.get());
    // Unlike the scoped clear, this drops registrations of every scope.
    vorel_renderable_clear_all();
    EXPECT_EQ(vorel_renderable_resolve(theirs), nullptr);
}

// Threads registering at once get distinct handles, each resolvable.
TEST_F(RenderableHandles, ConcurrentRegistrationsGetDistinctHandles) {
    constexpr int threadCount = 4;
    constexpr int perThread = 500;
    // Sized before the threads start, so each thread appends only to its own inner vector and no
    // lock is needed.
    std::vector<std::vector<uint32_t>> handles(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The thread number is captured by value because the loop changes it; the rest may be
        // captured by reference since the joins come before those locals end.
        threads.emplace_back([&, t] {
            // Threads 0 and 2 share one scope and 1 and 3 the other, so both shared and separate
            // scopes are under contention.
            const ScopeOnThisThread in(t % 2 == 0 ? &scope : &otherScope);
            for (int i = 0; i < perThread; ++i) {
                const uint32_t handle = vorel_renderable_register(&sprite);
                EXPECT_EQ(vorel_renderable_resolve(handle), sprite.get());
                handles[t].push_back(handle);
                // Drops every third handle, 167 of each thread's 500, but its number stays in the
                // list; a number given out again would then show as a duplicate.
                if (i % 3 == 0) {
                    vorel_renderable_unregister(handle);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<uint32_t> distinct;
    for (const auto& own : handles) {
        distinct.insert(own.begin(), own.end());
    }
    // 4 x 500 registrations must leave 2,000 different numbers.
    EXPECT_EQ(distinct.size(), size_t{threadCount * perThread});
    EXPECT_EQ(distinct.count(0), 0u);
}

} // namespace
