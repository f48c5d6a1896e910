/*
 * Checks when the script runtime creates, replaces and closes its native module host. A factory
 * installed on the runtime supplies mock hosts, and each mock gets its expectations before the
 * runtime receives it. The tests cover the first access, clearing and initializing again, and the
 * thread on which a stop reaches the host.
 */
#include "MockNativeModules.h"
#include "RuntimeFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <utility>

namespace Vorel {
namespace {

using Testing::installMockNativeModules;
using Testing::MockNativeModules;

TEST(NativeModulesAccessor, MakesTheHostOnFirstUseThroughTheInstalledFactoryOnly) {
    Scripting runtime;
    // The const overload only reports the current host as a pointer, null if there is none; the
    // other overload creates it.
    const Scripting& constant = runtime;
    EXPECT_THROW(runtime.nativeModules(), std::logic_error);

    installMockNativeModules(runtime);
    EXPECT_EQ(constant.nativeModules(), nullptr);
    NativeModules& created = runtime.nativeModules();
    EXPECT_EQ(constant.nativeModules(), &created);
    EXPECT_EQ(&runtime.nativeModules(), &created);
}

// Each state gets a host of its own; clearing the state closes it in order
// and unloads its libraries only once the engine, which may still run their
// code, is gone.
TEST(NativeModulesLifecycle, EachStateGetsItsOwnHostWhichClearingClosesInOrder) {
    Scripting runtime;
    int made = 0;
    installMockNativeModules(runtime, [&](MockNativeModules& host) {
        ++made;
        // Expectations set while this object lives must be met in the order written, even though
        // it is gone when the calls arrive.
        const ::testing::InSequence order;
        EXPECT_CALL(host, shutdownEngine());
        EXPECT_CALL(host, destroy());
        EXPECT_CALL(host, releaseRuntimeScope());
        EXPECT_CALL(host, closeLibraries()).WillOnce([&runtime] {
            EXPECT_EQ(runtime.contextHandle(), nullptr);
        });
    });

    runtime.initializeRuntime();
    EXPECT_EQ(made, 1);
    runtime.clearState();
    EXPECT_EQ(std::as_const(runtime).nativeModules(), nullptr);
    runtime.initializeRuntime();
    EXPECT_EQ(made, 2);
}

class NativeModulesOfARunningRuntime : public Testing::RuntimeFixture {};

TEST_F(NativeModulesOfARunningRuntime, TheStopClosesTheHostForScriptsOnTheScriptThread) {
    // A default id stands for no thread, so it can't match a running script thread if the host is
    // not closed.
    std::thread::id closedOn;
    installMockNativeModules(runtime, [&closedOn](MockNativeModules& host) {
        EXPECT_CALL(host, shutdownScript()).WillOnce([&closedOn] {
            closedOn = std::this_thread::get_id();
        });
    });
    ASSERT_TRUE(start());
    // Read while the thread is still running, to compare after the stop.
    const std::thread::id scriptThread = runtime.currentScriptThreadId();

    runtime.stopScriptThread();

    EXPECT_EQ(closedOn, scriptThread);
}

} // namespace
} // namespace Vorel
