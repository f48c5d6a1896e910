/*
 * Checks the two capability tables of a native module context, first on a context of its own and
 * then through a mock host that receives them from install. The fixture mounts a scratch directory
 * at /rom and installs that store as a global service, which is how the asset functions find it
 * without using their context argument. The install test needs no store, since it only compares
 * paths, versions and addresses.
 */
#include "app/main/NativeModuleContext.h"

#include "app/TeskGlobal.h"
#include "assets/AssetFixtureFiles.h"
#include "assets/Assets.h"
#include "scripting/MockNativeModules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::_;
using ::testing::Eq;
using Vorel::Testing::MockNativeModules;
using Vorel::Testing::readFile;
using Vorel::Testing::writeFile;

class NativeModuleContext : public ::testing::Test {
protected:
    NativeModuleContext() {
        writeFile(scratch.path() / "rom/hello.txt", "hello");
        EXPECT_TRUE(assets.mountPath((scratch.path() / "rom").string(), "/rom", nullptr));
    }

    // The order matters: the temporary directory lies inside scratch, and services holds the
    // address of assets. Destruction runs in reverse, so the service entry goes before the store
    // it points to.
    Vorel::Testing::ScratchDirectory scratch;
    Vorel::Testing::PrivateTemporaryDirectory temporaryDirectory{scratch.path() / "tmp"};
    Vorel::Assets assets{std::string()};
    TeskGlobal::ScopedServices services{TeskGlobal::Services{.assets = &assets}};
    Vorel::NativeModuleContext context;
};

TEST_F(NativeModuleContext, TablesCarryTheirVersionsAndTheRecordAsContext) {
    EXPECT_EQ(context.assetsCapability.version, 1u);
    EXPECT_EQ(context.assetsCapability.ctx, &context);
    EXPECT_EQ(context.renderCapability.version, 2u);
    EXPECT_EQ(context.renderCapability.ctx, &context);
    EXPECT_NE(context.renderCapability.create_texture_rgba, nullptr);
    EXPECT_NE(context.renderCapability.update_texture_rgba, nullptr);
    EXPECT_NE(context.renderCapability.destroy_texture, nullptr);
    EXPECT_NE(context.renderCapability.request_window_render, nullptr);
    EXPECT_EQ(context.renderCapability.reserved1, nullptr);
    EXPECT_EQ(context.renderCapability.reserved2, nullptr);
    EXPECT_EQ(context.renderCapability.submit, nullptr);
}

// Callers may pass any context pointer: the providers ignore it.
TEST_F(NativeModuleContext, AssetsProviderReadsTheInstalledStore) {
    const VorelAssetsCapability& table = context.assetsCapability;
    const uint8_t* data = nullptr;
    size_t size = 0;

    ASSERT_EQ(table.read_all(nullptr, "/rom/hello.txt", &data, &size), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "hello");
    // The buffer from a successful read_all belongs to the caller until it is handed back here, so
    // the text is copied into a string and compared first.
    table.free_buffer(nullptr, data);
    EXPECT_EQ(table.read_all(table.ctx, "/rom/missing.txt", &data, &size), 0);

    char name[4096] = {};
    ASSERT_EQ(table.resolve_to_tempfile(table.ctx, "/rom/hello.txt", name, sizeof name), 1);
    EXPECT_EQ(readFile(name), "hello");
    // The resolved file is a copy on disk that the caller has to remove.
    std::remove(name);
}

// The host gets the directory, and tables that stay valid as long as it keeps
// the record they belong to.
TEST(NativeModuleContextInstall, GivesTheHostItsDirectoryAndTheTablesOfTheRecordItKeeps) {
    for (const std::string directory : {"", "/plugins"}) {
        ::testing::StrictMock<MockNativeModules> host;
        const void* assetsTable = nullptr;
        const void* renderTable = nullptr;
        std::shared_ptr<void> kept;
        // Without a directory the host must get an empty list, not a list holding one empty path.
        const std::vector<std::string> paths =
            directory.empty() ? std::vector<std::string>{} : std::vector<std::string>{directory};
        EXPECT_CALL(host, setSearchPaths(Eq(paths)));
        EXPECT_CALL(host, setCapability("vorel.assets", 1u, _))
            .WillOnce([&](auto, auto, const void* table) { assetsTable = table; });
        EXPECT_CALL(host, setCapability("vorel.render", 2u, _))
            .WillOnce([&](auto, auto, const void* table) { renderTable = table; });
        // Keeping the shared pointer, as a real host would, keeps the record alive; the table
        // addresses below are compared while it still exists.
        EXPECT_CALL(host, retainLoaderContext(_)).WillOnce([&](std::shared_ptr<void> context) {
            kept = std::move(context);
        });

        Vorel::NativeModuleContext::install(host, directory);

        const auto* record = static_cast<const Vorel::NativeModuleContext*>(kept.get());
        ASSERT_NE(record, nullptr) << directory;
        EXPECT_EQ(assetsTable, &record->assetsCapability);
        EXPECT_EQ(renderTable, &record->renderCapability);
    }
}

} // namespace
