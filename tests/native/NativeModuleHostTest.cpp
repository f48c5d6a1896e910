#include "native/NativeModuleHost.h"

#include "scripting/ScriptTestContext.h"
#include "scripting/Scripting.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class NativeModuleHostTest : public ::testing::Test {
protected:
    // What load leaves thrown in the context, as "Name: message".
    std::string loadFailure(const char* specifier) {
        EXPECT_EQ(host.load(script.ctx(), specifier), nullptr);
        return script.takeException();
    }

    ScriptTestContext script;
    Vorel::Scripting runtime;
    Vorel::NativeModuleHost host{runtime};
};

TEST_F(NativeModuleHostTest, LoadThrowsAReferenceErrorNamingTheModule) {
    EXPECT_EQ(loadFailure("Module/physics"),
              "ReferenceError: Native module 'Module/physics' is not available");
}

TEST_F(NativeModuleHostTest, LoadAfterScriptShutdownReportsTheClosingHost) {
    host.shutdownScript();
    EXPECT_TRUE(host.isClosing());
    EXPECT_EQ(loadFailure("Module/physics"), "ReferenceError: Native plugin host is shutting down");
}

TEST(NativeModuleHostLifetimeTest, LoaderContextLivesUntilReplacedOrTheHostIsGone) {
    Vorel::Scripting runtime;
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    std::weak_ptr<int> firstWatch = first;
    std::weak_ptr<int> secondWatch = second;
    {
        Vorel::NativeModuleHost host(runtime);
        host.retainLoaderContext(std::move(first));
        host.retainLoaderContext(std::move(second));
        EXPECT_TRUE(firstWatch.expired());
        EXPECT_FALSE(secondWatch.expired());
        host.destroy();
        host.closeLibraries();
        EXPECT_FALSE(secondWatch.expired());
    }
    EXPECT_TRUE(secondWatch.expired());
}

} // namespace
