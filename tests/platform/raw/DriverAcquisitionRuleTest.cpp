// The test layer's emulated card under the drivers' acquisition rules, as the
// raw suites run them: through the session's direct-display entry points,
// with DRM master answered by the stand-in seat.

#include "RawSessionFixture.h"
#include "platform/raw/RawDisplayAcquisition.h"
#include "tests/support/vulkan/DisplayAcquisitionRules.h"

#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>

#include <gtest/gtest.h>

namespace {

// A scanned session's connector, and a DRM master descriptor of its card.
class AcquisitionFixture : public TeskTest::RawSessionFixture {
protected:
    explicit AcquisitionFixture(const std::string& rule)
        : RawSessionFixture(rule) {}
    // When SetUp stops before the open, master_ is still -1 and this close merely fails with
    // EBADF.
    ~AcquisitionFixture() override { close(master_); }

    void SetUp() override {
        std::string error;
        // A failed assertion returns from SetUp and the test body does not run, so connector() can
        // take the front of the list without checking for an empty one.
        ASSERT_EQ(session_.discover(error).size(), 1u) << error;
        master_ = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
        ASSERT_EQ(drmSetMaster(master_), 0);
    }

    Tesk::RawSession::Impl& impl() { return state(session_); }
    const Tesk::Connector& connector() { return impl().connectors.front(); }

    Tesk::RawSession session_;
    int master_ = -1;
};

class DriverAcquisitionRuleTest : public AcquisitionFixture {
protected:
    DriverAcquisitionRuleTest()
        : AcquisitionFixture("per-gpu") {}
};

TEST_F(DriverAcquisitionRuleTest, OneMasterAcquisitionPerGpuWhoseReleaseClosesItsDescriptor) {
    Tesk::RawSession::Impl& session = impl();
    const Tesk::Connector& display = connector();
    // A separate open has its own open file description, so it does not share the master status
    // held through master_.
    const int other = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    // A duplicate shares master_'s open file description and with it DRM master, but has its own
    // number. The layer can therefore close it on release while master_ stays open.
    const int given = fcntl(master_, F_DUPFD_CLOEXEC, 0);

    EXPECT_EQ(session.acquireDrmDisplay(display.gpu, other, display.display),
              VK_ERROR_INITIALIZATION_FAILED)
        << "not DRM master";
    ASSERT_EQ(session.acquireDrmDisplay(display.gpu, given, display.display), VK_SUCCESS);
    EXPECT_EQ(session.acquireDrmDisplay(display.gpu, master_, display.display),
              VK_ERROR_INITIALIZATION_FAILED)
        << "the GPU holds an acquisition";
    EXPECT_EQ(session.releaseDisplay(display.gpu, display.display), VK_SUCCESS);
    // F_GETFD returns -1 only for a number that is no longer open.
    EXPECT_EQ(fcntl(given, F_GETFD), -1) << "the layer closed the descriptor it was given";
    EXPECT_EQ(drmIsMaster(master_), 1);

    // The counter is read just before the call, so the check below measures this one call.
    const std::uint64_t before = TeskTest::VulkanLayerEnvironment::closedDescriptorCalls();
    VkDisplayKHR found = VK_NULL_HANDLE;
    // Nothing may open a descriptor between the release and this call: the system hands out the
    // lowest free number, so given could name a live file again.
    EXPECT_EQ(session.getDrmDisplay(display.gpu, given, display.connectorId, &found),
              VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(TeskTest::VulkanLayerEnvironment::closedDescriptorCalls(), before + 1)
        << "a call on a closed descriptor is counted for the test to fail on";
    close(other);
}

// One acquisition under each rule.
class DisplayAcquisitionTest : public AcquisitionFixture,
                               public ::testing::WithParamInterface<std::string> {
protected:
    DisplayAcquisitionTest()
        : AcquisitionFixture(GetParam()) {}
};

TEST_P(DisplayAcquisitionTest, AReleasedAcquisitionLeavesNoDuplicateOpenAndClosesNoneEarly) {
    const Tesk::Connector& display = connector();
    // Taken after SetUp, so master_ is already in the count and only the acquisition's own
    // descriptors change it.
    const int descriptors = TeskTest::openDescriptorCount();
    std::string reason;
    auto acquisition = Tesk::RawDisplayAcquisition::acquire(
        {impl().acquireDrmDisplay, impl().releaseDisplay}, display.gpu, master_, display.display,
        display.connectorId, reason);
    ASSERT_NE(acquisition, nullptr) << reason;
    EXPECT_EQ(TeskTest::openDescriptorCount(), descriptors + 1) << "the driver's duplicate";
    // Destroying the object is the release, and it has to bring the count back under each rule,
    // whichever side closes the duplicate.
    acquisition.reset();
    EXPECT_EQ(TeskTest::openDescriptorCount(), descriptors);
    // F_GETFD returns the descriptor flags, so this shows both that master_ is open and that
    // close-on-exec is still set.
    EXPECT_EQ(fcntl(master_, F_GETFD), FD_CLOEXEC) << "the session's own stays open";
    EXPECT_EQ(TeskTest::VulkanLayerEnvironment::closedDescriptorCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, DisplayAcquisitionTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace
