/*
 * Checks which provider a thread gets from the UI provider registry: the one registered for the
 * thread's scope, or else the global one. The fixture registers a global provider and one for
 * `scopeA`, and `resolved()` tells them apart by the address each carries. Registrations are
 * shared by all threads while the chosen scope belongs to one thread, so the destructor has to
 * clear both kinds.
 */
#include "native/UiProviderRegistry.h"

#include "native/UiProviderScope.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Distinct fake addresses: the registry never dereferences them.
Vorel::UiProvider providerNamed(int& tag) {
    Vorel::UiProvider provider;
    provider.uiRegistry = reinterpret_cast<Vorel::UiRegistry*>(&tag);
    return provider;
}

class UiProviderRegistryTest : public ::testing::Test {
protected:
    // No thread scope is chosen here, so a test starts out resolving to the global provider.
    UiProviderRegistryTest() {
        Vorel::setGlobalUiProvider(providerNamed(globalTag));
        Vorel::setScopedUiProvider(&scopeA, providerNamed(scopedTag));
    }
    ~UiProviderRegistryTest() override {
        // Clearing must be repeatable: a test may already have cleared `scopeA`, and `scopeB` was
        // never registered.
        Vorel::clearScopedUiProvider(&scopeA);
        Vorel::clearScopedUiProvider(&scopeB);
        Vorel::clearGlobalUiProvider();
        // The scope is a property of the thread and outlives the fixture; kept, it would hold the
        // address of a destroyed member when the next test starts.
        Vorel::clearUiProviderThreadScope();
    }

    // Which provider the calling thread resolves to: "global", "scoped" or "other".
    std::string resolved() {
        const auto* registry = Vorel::resolveUiProvider().uiRegistry;
        if (registry == reinterpret_cast<Vorel::UiRegistry*>(&globalTag)) {
            return "global";
        }
        if (registry == reinterpret_cast<Vorel::UiRegistry*>(&scopedTag)) {
            return "scoped";
        }
        // An empty provider ends here too, since its null registry matches neither tag.
        return "other";
    }

    int globalTag = 0;
    int scopedTag = 0;
    int scopeA = 0;
    int scopeB = 0;
};

TEST_F(UiProviderRegistryTest, ThreadScopeChoosesItsProviderElseTheGlobalOne) {
    struct Case {
        void* threadScope;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "global"},
        {&scopeA, "scoped"},
        {&scopeB, "global"}, // a scope without a registered provider
    };
    for (const Case& each : cases) {
        Vorel::setUiProviderThreadScope(each.threadScope);
        EXPECT_EQ(resolved(), each.expected) << each.threadScope;
    }
}

TEST_F(UiProviderRegistryTest, ClearingTheScopedProviderFallsBackToTheGlobalOne) {
    Vorel::setUiProviderThreadScope(&scopeA);
    Vorel::clearScopedUiProvider(&scopeA);
    EXPECT_EQ(resolved(), "global");
}

TEST_F(UiProviderRegistryTest, NullScopeIsNeverRegistered) {
    int otherTag = 0;
    // The calling thread has no scope. If null were accepted as a key, this provider would be
    // found for it and the result would be "other".
    Vorel::setScopedUiProvider(nullptr, providerNamed(otherTag));
    EXPECT_EQ(resolved(), "global");
}

TEST_F(UiProviderRegistryTest, ScopeBelongsToTheCallingThreadOnly) {
    Vorel::setUiProviderThreadScope(&scopeA);
    std::string onOtherThread;
    // The new thread starts without a scope although its creator has one. Joining before the
    // string is read keeps the two threads from racing on it.
    std::thread([&] { onOtherThread = resolved(); }).join();
    EXPECT_EQ(onOtherThread, "global");
    EXPECT_EQ(resolved(), "scoped");
}

TEST_F(UiProviderRegistryTest, ClearedGlobalProviderIsEmptyAndOwnedByTheCaller) {
    Vorel::clearGlobalUiProvider();
    std::thread::id owner;
    // Clears again on another thread so that the owner's id differs from the test thread's. The
    // empty provider must carry the thread that cleared last, not the one that resolves it.
    std::thread([&] {
        Vorel::clearGlobalUiProvider();
        owner = std::this_thread::get_id();
    }).join();

    const Vorel::UiProvider provider = Vorel::resolveUiProvider();
    EXPECT_EQ(provider.windowProvider, nullptr);
    EXPECT_EQ(provider.uiRegistry, nullptr);
    EXPECT_EQ(provider.ownerThread, owner);
}

} // namespace
