/*
 * Scans card folders made of text files and checks which displays a session lists, in what order
 * and with which mode. Most tests write the cards, call discover or refresh, then compare both the
 * returned metadata and the session's own connectors. They also follow what a scan leaves behind:
 * DRM master, the error text, the last result after a failed rescan. The /dev/dri folder is shared
 * state, so a test that adds, hides or renames something there puts it back before it ends.
 */
#include "RawSessionFixture.h"

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tools/raw-seat/SeatControl.h"

#include <gmock/gmock.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

using TeskTest::RawSessionFixture;
using TeskTest::writeDeviceFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RawSessionScanTest = RawSessionFixture;

// Made the UUIDs of the two emulated GPUs by the fault settings below. A card belongs to the GPU
// named in its owner line, and the ids sort in this order.
constexpr const char* firstGpu = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* secondGpu = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// External connectors of the first GPU: a preferred mode that is not the
// largest, two modes of one size, a disconnected connector and one that
// Vulkan shows no mode of.
constexpr const char* externalCard = R"(owner aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
connector id=31 type=11 index=2 state=connected size=600x340
  drm-mode 2560x1440@60
  drm-mode 1920x1080@60 preferred
  vulkan-mode 2560x1440@60000
  vulkan-mode 1920x1080@59940
connector id=32 type=10 index=1 state=disconnected size=0x0
  drm-mode 1920x1080@60 preferred
  vulkan-mode 1920x1080@60000
connector id=33 type=11 index=3 state=connected size=500x300
  drm-mode 1280x720@60 preferred
connector id=34 type=11 index=10 state=connected size=520x320
  drm-mode 1280x720@60
  vulkan-mode 1280x720@50000
  vulkan-mode 1024x768@75000
  vulkan-mode 1280x720@60000
)";

// The laptop panel, on the GPU whose id sorts last.
constexpr const char* panelCard = R"(owner bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
connector id=51 type=14 index=1 state=connected size=344x194
  drm-mode 1920x1200@60 preferred
  vulkan-mode 1920x1200@60000
)";

// Its owner is neither of the two GPUs, so its connected panel must not be listed.
constexpr const char* orphanCard = R"(owner cccccccccccccccccccccccccccccccc
connector id=61 type=14 index=1 state=connected size=344x194
  drm-mode 1920x1080@60 preferred
  vulkan-mode 1920x1080@60000
)";

std::string id(const char* gpu, const char* name) {
    return std::string("drm:").append(gpu).append(":").append(name);
}

// The seat's lines about which descriptors hold a card's DRM master.
std::vector<std::string> masters() {
    std::vector<std::string> found;
    for (const std::string& line : TeskRawSeat::state().lines) {
        if (line.starts_with("master ")) {
            found.push_back(line);
        }
    }
    return found;
}

TEST_F(RawSessionScanTest, CardsOfTwoGpusBecomeOrderedConnectorsWithTheirModes) {
    ASSERT_TRUE(layer_.addSecondGpu());
    // Without these settings the owner lines of the cards would match no GPU.
    layer_.setFaults(std::string("device-uuid@0=").append(firstGpu).append(";device-uuid@1=").append(secondGpu));
    writeDeviceFile("dri/card0", externalCard);
    writeDeviceFile("dri/card1", orphanCard);
    writeDeviceFile("dri/card2", panelCard);
    // A render node with the panel's content: if the scan read it as a card, eDP-1 would be found
    // twice.
    writeDeviceFile("dri/renderD128", panelCard);
    Tesk::RawSession session;
    // A successful scan has to clear the text left from before.
    std::string error = "stale";
    const std::vector<Tesk::OutputMetadata> listed = session.discover(error);
    EXPECT_EQ(error, "");
    // Connectors 31, 34 and 51 remain. Number 32 is disconnected, 33 has no Vulkan mode and 61 is
    // on the orphan card.
    ASSERT_EQ(listed.size(), 3u);
    // The internal panel comes first although its GPU's id sorts last. The others are ordered as
    // text, so HDMI-A-10 stands before HDMI-A-2. Connector 31 gets its preferred 1920x1080 and not
    // the larger mode, with Vulkan's exact 59940. Connector 34 prefers none: it gets 1280x720 at
    // 60000, passing over the slower mode of that size listed first.
    const struct {
        std::string id;
        const char* name;
        int width, height, refresh, widthMm, heightMm;
    } expected[] = {
        {id(secondGpu, "eDP-1"), "eDP-1", 1920, 1200, 60000, 344, 194},
        {id(firstGpu, "HDMI-A-10"), "HDMI-A-10", 1280, 720, 60000, 520, 320},
        {id(firstGpu, "HDMI-A-2"), "HDMI-A-2", 1920, 1080, 59940, 600, 340},
    };
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const Tesk::OutputMetadata& display = listed[index];
        EXPECT_EQ(display.id, expected[index].id);
        EXPECT_EQ(display.name, expected[index].name);
        EXPECT_EQ(display.width, expected[index].width) << display.name;
        EXPECT_EQ(display.height, expected[index].height) << display.name;
        EXPECT_EQ(display.refreshMilliHz, expected[index].refresh) << display.name;
        EXPECT_EQ(display.physicalWidthMm, expected[index].widthMm) << display.name;
        EXPECT_EQ(display.physicalHeightMm, expected[index].heightMm) << display.name;
        EXPECT_EQ(display.x, 0);
        EXPECT_EQ(display.y, 0);
    }
    // The session keeps its connectors in the order of the returned list, so the same indexes
    // apply.
    const std::vector<Tesk::Connector>& connectors = state(session).connectors;
    EXPECT_EQ(connectors[0].cardPath, "/dev/dri/card2");
    EXPECT_TRUE(connectors[0].internal);
    EXPECT_EQ(connectors[1].cardPath, "/dev/dri/card0");
    EXPECT_EQ(connectors[1].connectorId, 34u);
    EXPECT_FALSE(connectors[1].internal);
    EXPECT_NE(connectors[0].gpu, connectors[1].gpu);
    EXPECT_EQ(connectors[1].gpu, connectors[2].gpu);
    for (const Tesk::Connector& connector : connectors) {
        EXPECT_NE(connector.display, VK_NULL_HANDLE);
        EXPECT_NE(connector.mode, VK_NULL_HANDLE);
    }
    EXPECT_THAT(masters(), IsEmpty()) << "scanning keeps no card's master";
    // The fixture rewrites card0 for each test but leaves other devices alone, so these would turn
    // up in later scans.
    TeskTest::removeDeviceFile("dri/card1");
    TeskTest::removeDeviceFile("dri/card2");
    TeskTest::removeDeviceFile("dri/renderD128");
}

TEST_F(RawSessionScanTest, TheSessionsOwnCardKeepsItsMasterThroughAScan) {
    Tesk::RawSession session;
    giveCard(session);
    std::string error;
    ASSERT_EQ(session.discover(error).size(), 1u) << error;
    // The descriptor in the line shows that the master is still held through the session's own
    // open card, not through one the scan opened.
    EXPECT_THAT(masters(), ElementsAre("master card0 descriptor=" +
                                       std::to_string(state(session).cards.front()->descriptor())));
}

// Runs `work` on a thread of its own that may not bypass file permissions,
// which are kept per thread.
void withoutPermissionOverride(const std::function<void()>& work) {
    std::thread restricted([&] {
        // A pid of 0 means the calling thread. Version 3 of the interface passes capabilities as
        // two 32-bit halves, hence the array of two; both bits cleared below are in the first.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        // The present set is read first so that the other capabilities stay as they are.
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
        work();
    });
    // The work refers to the caller's locals, so the thread has to end before this returns.
    restricted.join();
}

TEST_F(RawSessionScanTest, ADeniedCardFolderHoldsNoCardsAndRefreshFindsARewrittenCard) {
    Tesk::RawSession session;
    int rescans = 0;
    session.setDisplaysChanged([&] { ++rescans; });
    std::string error;
    ASSERT_EQ(session.discover(error).size(), 1u) << error;

    // Mode 0 alone would not stop a privileged process, which is why the scan runs on the
    // restricted thread. A denied folder counts as one without cards: an empty list and no error.
    ASSERT_EQ(chmod("/dev/dri", 0), 0);
    withoutPermissionOverride([&] {
        EXPECT_THAT(session.discover(error), IsEmpty());
        EXPECT_EQ(error, "");
    });
    ASSERT_EQ(chmod("/dev/dri", 0755), 0);

    writeDeviceFile("dri/card0", std::string(hdmiCard) + R"(connector id=42 type=14 index=1 state=connected size=300x200
  drm-mode 1366x768@60 preferred
  vulkan-mode 1366x768@60000
)");
    // The refresh finds the second connector in the rewritten file and reports the change once.
    // The new panel goes ahead of the HDMI display because it is internal.
    Tesk::RawSessionAccess::state(session).refresh();
    EXPECT_EQ(rescans, 1);
    const std::vector<Tesk::Connector>& connectors = state(session).connectors;
    ASSERT_EQ(connectors.size(), 2u);
    EXPECT_EQ(connectors[0].metadata.name, "eDP-1");
    EXPECT_EQ(connectors[0].metadata.width, 1366);
}

TEST_F(RawSessionScanTest, ACardFolderThatCannotBeListedFailsDiscoveryButNotARescan) {
    Tesk::RawSession session;
    int rescans = 0;
    session.setDisplaysChanged([&] { ++rescans; });
    std::string error;
    ASSERT_EQ(session.discover(error).size(), 1u) << error;
    // The folder is now missing rather than denied. A refresh must swallow that, keep the last
    // connectors and report no change, while discover returns nothing and names the folder in its
    // error.
    std::filesystem::rename("/dev/dri", "/dev/dri.away");
    EXPECT_NO_THROW(state(session).refresh());
    EXPECT_EQ(rescans, 0);
    EXPECT_EQ(state(session).connectors.size(), 1u) << "the last scan stays";
    EXPECT_THAT(session.discover(error), IsEmpty());
    EXPECT_THAT(error, ::testing::HasSubstr("/dev/dri"));
    // The checks since the rename don't end the test when they fail, so the folder is put back
    // either way.
    std::filesystem::rename("/dev/dri.away", "/dev/dri");
}

TEST_F(RawSessionScanTest, TheCompositorListsTheDisplaysOfAShortLivedSession) {
    Vorel::Assets assets;
    Tesk::Compositor compositor(assets);
    TeskGlobal::ScopedServices services({&assets, nullptr, nullptr, &compositor, nullptr});
    std::vector<std::string> paths;
    // Builds a real session but notes each call, which lets the test see that one listing makes
    // one session.
    compositor.rawSessionFactory = [&](const std::string& ttyPath) {
        paths.push_back(ttyPath);
        return std::make_shared<Tesk::RawSession>(ttyPath);
    };
    // There is room for two records, so the result of 1 is the number of displays and not the
    // array's size.
    TeskDisplayInfo records[2]{};
    ASSERT_EQ(tesk_list_displays_for_backend(1, records, 2), 1);
    EXPECT_THAT(records[0].display, ::testing::StartsWith("drm:"));
    EXPECT_THAT(records[0].display, ::testing::EndsWith(":HDMI-A-1"));
    EXPECT_STREQ(records[0].name, "HDMI-A-1");
    EXPECT_EQ(records[0].width, 1920);
    EXPECT_EQ(records[0].refresh_rate, 60000);
    EXPECT_EQ(records[0].physical_width_mm, 600);
    EXPECT_THAT(paths, ElementsAre(""));
    // The compositor's weak reference is empty: the session made for the listing ended with it.
    EXPECT_EQ(compositor.rawSession.lock(), nullptr);
    std::filesystem::rename("/dev/dri", "/dev/dri.away");
    // A failed scan returns -1, which a caller can tell from 0 displays.
    EXPECT_EQ(tesk_list_displays_for_backend(1, records, 2), -1);
    std::filesystem::rename("/dev/dri.away", "/dev/dri");
}

} // namespace
