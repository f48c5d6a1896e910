// The fake cards through libdrm and libudev, with the stand-in linked in:
// resources and connectors read from the card file on every call, DRM
// master per open file, and one monitor event per hot-plug.

#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/raw/ReadableNow.h"
#include "tools/raw-seat/SeatControl.h"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using ::testing::Contains;

// Connector 71 is connected and has two modes; 72 is disconnected and has none, but must still be
// listed among the card's resources.
constexpr const char* panelCard =
    "connector id=71 type=14 index=1 state=connected size=344x194\n"
    "  drm-mode 1920x1080@60 preferred\n"
    "  drm-mode 1280x720@60\n"
    "connector id=72 type=11 index=2 state=disconnected size=0x0\n";

class SeatDrmTest : public ::testing::Test {
protected:
    // Opening the path twice gives two separate open files, which can therefore compete for
    // master. Duplicates of one descriptor would share it.
    void SetUp() override {
        TeskTest::writeDeviceFile("dri/card0", panelCard);
        first = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
        second = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
    }

    // Master must be given up while the descriptors are still open. At most one of the two drops
    // can succeed, so their results are ignored, and freeMaster undoes a holdMaster left by a test
    // that ended early.
    void TearDown() override {
        drmDropMaster(first);
        drmDropMaster(second);
        TeskRawSeat::freeMaster("card0");
        close(first);
        close(second);
        TeskTest::removeDeviceFile("dri/card0");
    }

    int first = -1;
    int second = -1;
};

TEST_F(SeatDrmTest, ConnectorsAreReadFromTheCardFileAtEachCall) {
    drmModeRes* resources = drmModeGetResources(first);
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(resources->count_connectors, 2);
    EXPECT_EQ(resources->connectors[0], 71u);
    EXPECT_EQ(resources->connectors[1], 72u);
    drmModeFreeResources(resources);

    // The fields come straight from the file's text: type=14 is named eDP by libdrm, and
    // size=344x194 gives the millimetres. Of the two modes, the one marked preferred carries the
    // flag.
    drmModeConnector* panel = drmModeGetConnector(first, 71);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->connector_type, 14u);
    EXPECT_EQ(panel->connector_type_id, 1u);
    EXPECT_EQ(panel->connection, DRM_MODE_CONNECTED);
    EXPECT_EQ(panel->mmWidth, 344u);
    EXPECT_EQ(panel->mmHeight, 194u);
    ASSERT_EQ(panel->count_modes, 2);
    EXPECT_EQ(panel->modes[0].hdisplay, 1920);
    EXPECT_EQ(panel->modes[0].vrefresh, 60u);
    EXPECT_NE(panel->modes[0].type & DRM_MODE_TYPE_PREFERRED, 0u);
    EXPECT_EQ(panel->modes[1].type & DRM_MODE_TYPE_PREFERRED, 0u);
    EXPECT_STREQ(drmModeGetConnectorTypeName(panel->connector_type), "eDP");
    drmModeFreeConnector(panel);
    // An id that the file does not list gives null.
    EXPECT_EQ(drmModeGetConnector(first, 73), nullptr);

    // The descriptor opened in SetUp is kept, so the new connector can only come from reading the
    // file again.
    TeskTest::writeDeviceFile("dri/card0", "connector id=80 type=11 index=1 state=connected size=0x0\n");
    resources = drmModeGetResources(first);
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(resources->count_connectors, 1);
    EXPECT_EQ(resources->connectors[0], 80u);
    drmModeFreeResources(resources);

    // A line that cannot be parsed makes the call fail with null instead of giving an empty list
    // of connectors.
    TeskTest::writeDeviceFile("dri/card0", "connector id=oops\n");
    EXPECT_EQ(drmModeGetResources(first), nullptr);
}

TEST_F(SeatDrmTest, MasterBelongsToOneDescriptorAtATime) {
    EXPECT_EQ(drmSetMaster(first), 0);
    EXPECT_EQ(drmIsMaster(first), 1);
    EXPECT_THAT(TeskRawSeat::state().lines, Contains("master card0 descriptor=" + std::to_string(first)));
    // The second open file is turned away with EBUSY while the first is master. It cannot drop
    // what it does not hold either: that call fails with EINVAL in the log and the first keeps
    // master until its own drop.
    errno = 0;
    EXPECT_EQ(drmSetMaster(second), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(drmIsMaster(second), 0);
    EXPECT_EQ(drmDropMaster(second), -1);
    EXPECT_EQ(drmDropMaster(first), 0);
    EXPECT_EQ(drmIsMaster(first), 0);

    // Here master is held by a client outside this process, so no descriptor is named in the state
    // and even a card that nobody here holds answers EBUSY until freeMaster.
    ASSERT_TRUE(TeskRawSeat::holdMaster("card0").ok);
    EXPECT_THAT(TeskRawSeat::state().lines, Contains("master card0 elsewhere"));
    errno = 0;
    EXPECT_EQ(drmSetMaster(second), -1);
    EXPECT_EQ(errno, EBUSY);
    ASSERT_TRUE(TeskRawSeat::freeMaster("card0").ok);
    EXPECT_EQ(drmSetMaster(second), 0);

    // The log also holds requests of earlier tests, so its last six lines are compared, one for
    // each set or drop above. drmIsMaster, holdMaster and freeMaster add none.
    const auto log = TeskRawSeat::requestLog().lines;
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()),
              (std::vector<std::string>{"drmSetMaster card0 = 0", "drmSetMaster card0 = EBUSY",
                                        "drmDropMaster card0 = EINVAL", "drmDropMaster card0 = 0",
                                        "drmSetMaster card0 = EBUSY", "drmSetMaster card0 = 0"}));
}

TEST_F(SeatDrmTest, ADuplicateSharesTheMasterOfItsOpenFile) {
    ASSERT_EQ(drmSetMaster(first), 0);
    // The duplicate has a new number but refers to the same open file. It therefore counts as
    // master at once, and setting master through it succeeds where a separate open would get
    // EBUSY.
    const int duplicate = fcntl(first, F_DUPFD_CLOEXEC, 0);
    ASSERT_GE(duplicate, 0);
    EXPECT_EQ(drmIsMaster(duplicate), 1);
    EXPECT_EQ(drmSetMaster(duplicate), 0);
    EXPECT_EQ(drmIsMaster(second), 0);
    close(duplicate);
    EXPECT_EQ(drmIsMaster(first), 1) << "closing a duplicate keeps the open file's master";
    // Dropping through another duplicate takes master from the original descriptor too.
    const int other = fcntl(first, F_DUPFD_CLOEXEC, 0);
    ASSERT_EQ(drmDropMaster(other), 0);
    EXPECT_EQ(drmIsMaster(first), 0);
    close(other);
}

TEST_F(SeatDrmTest, FirstDescriptorOfACardWithoutMasterHoldsIt) {
    // No drmSetMaster has been called: the first descriptor is master simply by being the first on
    // a card that had none.
    EXPECT_EQ(drmIsMaster(first), 1);
    EXPECT_EQ(drmIsMaster(second), 0);
    ASSERT_EQ(drmDropMaster(first), 0);
    EXPECT_EQ(drmIsMaster(second), 0); // met before, while the first held it

    // After the drop the card has no master again, so a newly opened descriptor gets it, even a
    // read-only one. The second does not, having been met too early. While holdMaster is in force
    // a new descriptor, such as the fourth, gets nothing.
    const int third = open("/dev/dri/card0", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(drmIsMaster(third), 1);
    ASSERT_EQ(drmDropMaster(third), 0);
    ASSERT_TRUE(TeskRawSeat::holdMaster("card0").ok);
    const int fourth = open("/dev/dri/card0", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(drmIsMaster(fourth), 0);
    close(fourth);
    close(third);
}

TEST_F(SeatDrmTest, EachHotplugIsOneMonitorEvent) {
    udev* context = udev_new();
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    ASSERT_NE(monitor, nullptr);
    ASSERT_EQ(udev_monitor_filter_add_match_subsystem_devtype(monitor, "drm", nullptr), 0);
    // This event is lost rather than kept for later, as the descriptor is still not readable once
    // receiving is enabled.
    EXPECT_EQ(TeskRawSeat::hotplug("card0").reached, 0); // not receiving yet
    ASSERT_EQ(udev_monitor_enable_receiving(monitor), 0);
    const int descriptor = udev_monitor_get_fd(monitor);
    EXPECT_FALSE(TeskTest::readableNow(descriptor));

    // Two hot-plugs in a row must stay two events and not be merged. The descriptor remains
    // readable until the second is taken; after that, receiving returns null instead of waiting.
    // Each received device belongs to the caller and is released in the loop.
    EXPECT_EQ(TeskRawSeat::hotplug("card0").reached, 1);
    EXPECT_EQ(TeskRawSeat::hotplug("card0").reached, 1);
    for (int event = 0; event < 2; ++event) {
        EXPECT_TRUE(TeskTest::readableNow(descriptor));
        udev_device* device = udev_monitor_receive_device(monitor);
        ASSERT_NE(device, nullptr);
        EXPECT_STREQ(udev_device_get_subsystem(device), "drm");
        EXPECT_STREQ(udev_device_get_sysname(device), "card0");
        EXPECT_STREQ(udev_device_get_action(device), "change");
        udev_device_unref(device);
    }
    EXPECT_FALSE(TeskTest::readableNow(descriptor));
    EXPECT_EQ(udev_monitor_receive_device(monitor), nullptr);
    udev_monitor_unref(monitor);
    udev_unref(context);
}

} // namespace
