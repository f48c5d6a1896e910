// The test layer's emulated card under the drivers' acquisition rule, as the
// raw suites run it: through the session's direct-display entry points, with
// DRM master answered by the stand-in seat.

#include "RawSessionFixture.h"

#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>

#include <gtest/gtest.h>

namespace {

using DriverAcquisitionRuleTest = TeskTest::RawSessionFixture;

TEST_F(DriverAcquisitionRuleTest, OneMasterAcquisitionPerGpuWhoseReleaseClosesItsDescriptor) {
    Tesk::RawSession session;
    std::string error;
    ASSERT_EQ(session.discover(error).size(), 1u) << error;
    Tesk::RawSession::Impl& impl = state(session);
    const Tesk::Connector& connector = impl.connectors.front();
    const int master = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    const int other = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    ASSERT_EQ(drmSetMaster(master), 0);
    const int given = fcntl(master, F_DUPFD_CLOEXEC, 0);

    EXPECT_EQ(impl.acquireDrmDisplay(connector.gpu, other, connector.display),
              VK_ERROR_INITIALIZATION_FAILED)
        << "not DRM master";
    ASSERT_EQ(impl.acquireDrmDisplay(connector.gpu, given, connector.display), VK_SUCCESS);
    EXPECT_EQ(impl.acquireDrmDisplay(connector.gpu, master, connector.display),
              VK_ERROR_INITIALIZATION_FAILED)
        << "the GPU holds an acquisition";
    EXPECT_EQ(impl.releaseDisplay(connector.gpu, connector.display), VK_SUCCESS);
    EXPECT_EQ(fcntl(given, F_GETFD), -1) << "the layer closed the descriptor it was given";
    EXPECT_EQ(drmIsMaster(master), 1);

    const std::uint64_t before = TeskTest::VulkanLayerEnvironment::closedDescriptorCalls();
    VkDisplayKHR display = VK_NULL_HANDLE;
    EXPECT_EQ(impl.getDrmDisplay(connector.gpu, given, connector.connectorId, &display),
              VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(TeskTest::VulkanLayerEnvironment::closedDescriptorCalls(), before + 1)
        << "a call on a closed descriptor is counted for the test to fail on";
    close(other);
    close(master);
}

} // namespace
