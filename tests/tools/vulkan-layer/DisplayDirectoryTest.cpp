/*
 * Checks the table that turns a card's connectors into Vulkan display and mode handles and records
 * who has acquired them. A display first comes into being through find, which takes the GPU, its
 * UUID, the card's path and description, and a connector id; the other calls work on the handle it
 * returns. The tests cover stable handles, the two acquisition rules with their descriptors, the
 * listing for each GPU, and the state and picture files. No Vulkan driver is involved: the GPUs
 * are made-up handles, and so are the descriptor numbers.
 */
#include "tools/vulkan-layer/DisplayDirectory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace TeskVulkanLayer {
namespace {

// Only the first byte is given and the rest are zero, which matches the owner text that starts
// with 01 in the first test.
constexpr std::array<uint8_t, 16> firstUuid{1};
constexpr std::array<uint8_t, 16> secondUuid{2};
const std::string cardPath = "/dev/dri/card0";

// Physical devices are only compared, never called.
VkPhysicalDevice fakeDevice(int& storage) {
    // The address of a live int is unique and never null, so two ints give two distinct devices.
    // The int has to live as long as the handle is in use.
    return reinterpret_cast<VkPhysicalDevice>(&storage);
}

// Puts the owner line before the connector lines, so that a test can vary the two separately.
CardDescription card(const char* owner, const char* connectors) {
    return CardDescription::parse(std::string("owner ") + owner + "\n" + connectors);
}

// The larger mode stands second, so tests can tell a choice by size from a choice of the first
// entry.
constexpr const char* panel = "connector id=7 type=14 index=1 state=connected size=340x190\n"
                              "vulkan-mode 1920x1080@60000\n"
                              "vulkan-mode 2560x1440@59951\n";
constexpr const char* monitor = "connector id=9 type=11 index=1 state=connected size=600x340\n"
                                "vulkan-mode 3840x2160@30000\n";

class VulkanLayerDisplayDirectoryTest : public ::testing::Test {
protected:
    // Declared before the handles that are made from their addresses.
    int firstStorage = 0, secondStorage = 0;
    VkPhysicalDevice first = fakeDevice(firstStorage);
    VkPhysicalDevice second = fakeDevice(secondStorage);
    DisplayDirectory directory;
};

TEST_F(VulkanLayerDisplayDirectoryTest, OnlyTheOwnerFindsAConnectorThatExists) {
    // The owner is firstUuid written without dashes. The second GPU therefore finds nothing, and
    // neither does the owner for id 8, which the card does not describe.
    const auto owned = card("01000000000000000000000000000000", panel);
    EXPECT_NE(directory.find(first, firstUuid, cardPath, owned, 7), VK_NULL_HANDLE);
    EXPECT_EQ(directory.find(second, secondUuid, cardPath, owned, 7), VK_NULL_HANDLE);
    EXPECT_EQ(directory.find(first, firstUuid, cardPath, owned, 8), VK_NULL_HANDLE);

    // With any owner allowed, both GPUs find connector 7, but each gets a display handle of its
    // own.
    const auto shared = card("any", panel);
    const auto ofFirst = directory.find(first, firstUuid, cardPath, shared, 7);
    const auto ofSecond = directory.find(second, secondUuid, cardPath, shared, 7);
    EXPECT_NE(ofSecond, VK_NULL_HANDLE);
    EXPECT_NE(ofFirst, ofSecond);
}

TEST_F(VulkanLayerDisplayDirectoryTest, HandlesStayAcrossScansAndNewConnectorsAppear) {
    const auto before = card("any", panel);
    const auto display = directory.find(first, firstUuid, cardPath, before, 7);
    const auto modesBefore = directory.modes(display);
    ASSERT_EQ(modesBefore.size(), 2u);
    // The card's path is part of a display's identity: connector 7 of another card is another
    // display.
    EXPECT_NE(directory.find(first, firstUuid, "/dev/dri/card1", before, 7), display);

    // The monitor is put in front, so the panel moves from first to second place; its handle must
    // follow the connector id and not the position.
    const auto after = card("any", std::string(monitor).append(panel).c_str());
    EXPECT_EQ(directory.find(first, firstUuid, cardPath, after, 7), display);
    const auto added = directory.find(first, firstUuid, cardPath, after, 9);
    EXPECT_NE(added, VK_NULL_HANDLE);
    const auto modesAfter = directory.modes(display);
    ASSERT_EQ(modesAfter.size(), 2u);
    EXPECT_EQ(modesAfter[0].displayMode, modesBefore[0].displayMode);
    EXPECT_EQ(modesAfter[1].displayMode, modesBefore[1].displayMode);

    // A mode handle alone leads back to its display, GPU, size and refresh rate. Index 1 is the
    // panel's 2560x1440 mode.
    const auto view = directory.mode(modesAfter[1].displayMode);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->display, display);
    EXPECT_EQ(view->device, first);
    EXPECT_EQ(view->extent.width, 2560u);
    EXPECT_EQ(view->extent.height, 1440u);
    EXPECT_EQ(view->millihertz, 59951u);
}

TEST_F(VulkanLayerDisplayDirectoryTest, ModesFollowARewrittenConnector) {
    // The description is a temporary that ends with this statement, so the directory must keep
    // what it needs for the later calls to modes.
    const auto display = directory.find(first, firstUuid, cardPath, card("any", panel), 7);
    const auto kept = directory.modes(display).at(0).displayMode;
    // Called for its effect: looking the connector up again brings in its new modes. The 1920x1080
    // mode moves from index 0 to 1 and keeps its handle, while 1280x720 gets a new one.
    directory.find(first, firstUuid, cardPath,
                   card("any", "connector id=7 type=14 index=1 state=connected size=340x190\n"
                               "vulkan-mode 1280x720@60000\n"
                               "vulkan-mode 1920x1080@60000\n"),
                   7);
    const auto modes = directory.modes(display);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].parameters.visibleRegion.width, 1280u);
    EXPECT_NE(modes[0].displayMode, kept);
    EXPECT_EQ(modes[1].displayMode, kept);
}

TEST_F(VulkanLayerDisplayDirectoryTest, OneHolderAtATime) {
    const auto shared = card("any", panel);
    const auto display = directory.find(first, firstUuid, cardPath, shared, 7);
    // Both the GPU and the card's path must be those the display was found with, and a refused
    // attempt leaves the display free.
    EXPECT_EQ(directory.acquire(second, cardPath, display), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(directory.acquire(first, "/dev/dri/card1", display), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_FALSE(directory.isAcquired(display));
    EXPECT_EQ(directory.acquire(first, cardPath, display), VK_SUCCESS);
    EXPECT_TRUE(directory.isAcquired(display));
    // Even the holder cannot acquire twice; it has to release first.
    EXPECT_EQ(directory.acquire(first, cardPath, display), VK_ERROR_INITIALIZATION_FAILED);
    // Another GPU cannot end the acquisition, so the display stays held.
    EXPECT_EQ(directory.release(second, display), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_TRUE(directory.isAcquired(display));
    EXPECT_EQ(directory.release(first, display), VK_SUCCESS);
    EXPECT_EQ(directory.acquire(first, cardPath, display), VK_SUCCESS);
}

TEST_F(VulkanLayerDisplayDirectoryTest, EachDisplayNotesTheCallersDescriptorAndClosesNone) {
    bool closedAny = false;
    // The callback stands in for closing a descriptor and only notes that it was called.
    DisplayDirectory perDisplay({}, AcquisitionRule::PerDisplay, [&](int) { closedAny = true; });
    const auto both = card("any", std::string(panel).append(monitor).c_str());
    const auto panelDisplay = perDisplay.find(first, firstUuid, cardPath, both, 7);
    const auto monitorDisplay = perDisplay.find(first, firstUuid, cardPath, both, 9);
    // The last argument is the caller's descriptor, which the directory remembers for this
    // display. 11 and 12 are plain numbers that no call opens.
    ASSERT_EQ(perDisplay.acquire(first, cardPath, panelDisplay, 11), VK_SUCCESS);
    EXPECT_FALSE(perDisplay.isAcquired(monitorDisplay));
    ASSERT_EQ(perDisplay.acquire(first, cardPath, monitorDisplay, 12), VK_SUCCESS);
    EXPECT_EQ(perDisplay.descriptorOf(panelDisplay), 11);
    EXPECT_EQ(perDisplay.release(first, panelDisplay), VK_SUCCESS);
    // After a release no descriptor is noted, which reads as -1; the monitor keeps its own.
    EXPECT_EQ(perDisplay.descriptorOf(panelDisplay), -1);
    EXPECT_TRUE(perDisplay.isAcquired(monitorDisplay));
    EXPECT_EQ(perDisplay.descriptorOf(monitorDisplay), 12);
    EXPECT_FALSE(closedAny) << "the caller closes its descriptors";
}

TEST(VulkanLayerPerGpuAcquisitionTest, OneAcquisitionCoversTheCardAndAnyReleaseEndsIt) {
    int firstStorage = 0, secondStorage = 0;
    const VkPhysicalDevice first = fakeDevice(firstStorage);
    const VkPhysicalDevice second = fakeDevice(secondStorage);
    std::vector<int> closed;
    // Under this rule the directory closes the descriptor itself, so the callback records which
    // ones and in what order.
    DisplayDirectory directory({}, AcquisitionRule::PerGpu,
                               [&](int descriptor) { closed.push_back(descriptor); });
    const auto both = card("any", std::string(panel).append(monitor).c_str());
    const auto panelDisplay = directory.find(first, firstUuid, cardPath, both, 7);
    const auto monitorDisplay = directory.find(first, firstUuid, cardPath, both, 9);
    // The same connector id on a second card, once for each GPU, to tell the limit on a card from
    // the limit on a GPU.
    const auto otherCard = directory.find(first, firstUuid, "/dev/dri/card1", both, 7);
    const auto otherGpu = directory.find(second, secondUuid, "/dev/dri/card1", both, 7);

    ASSERT_EQ(directory.acquire(first, cardPath, panelDisplay, 11), VK_SUCCESS);
    // Only the panel was acquired, but both connectors belong to the same card and count as held
    // together.
    EXPECT_TRUE(directory.isAcquired(monitorDisplay)) << "the driver drives the whole card";
    EXPECT_FALSE(directory.isAcquired(otherCard));
    // The refused calls must not close the descriptors offered to them, which is why the closed
    // list is still empty after these attempts.
    EXPECT_EQ(directory.acquire(first, cardPath, monitorDisplay, 12),
              VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(directory.acquire(first, "/dev/dri/card1", otherCard, 13),
              VK_ERROR_INITIALIZATION_FAILED)
        << "one acquisition per GPU";
    EXPECT_EQ(directory.acquire(second, "/dev/dri/card1", otherGpu, 14), VK_SUCCESS);
    EXPECT_TRUE(closed.empty());

    // The release goes through the monitor although the panel was acquired; it ends the shared
    // acquisition and closes that one's descriptor, 11.
    EXPECT_EQ(directory.release(first, monitorDisplay), VK_SUCCESS);
    EXPECT_EQ(closed, std::vector<int>{11});
    EXPECT_FALSE(directory.isAcquired(panelDisplay));
    EXPECT_TRUE(directory.isAcquired(otherGpu));
    // Releasing again under this rule succeeds and does nothing, so 11 is not closed twice.
    EXPECT_EQ(directory.release(first, panelDisplay), VK_SUCCESS);
    EXPECT_EQ(closed, std::vector<int>{11}) << "nothing left to close";
    // Once released, the card can be acquired through either connector.
    EXPECT_EQ(directory.acquire(first, cardPath, monitorDisplay, 15), VK_SUCCESS);
}

TEST_F(VulkanLayerDisplayDirectoryTest, ListsTheDisplaysOfEachGpuHandedOutSoFar) {
    // Nothing is listed until a find has handed out a display.
    EXPECT_TRUE(directory.properties(first).empty());
    const auto shared = card("any", std::string(panel).append(monitor).c_str());
    // The card describes both connectors, but each GPU looks up only one, so each list has a
    // single entry.
    const auto panelDisplay = directory.find(first, firstUuid, cardPath, shared, 7);
    const auto monitorDisplay = directory.find(second, secondUuid, cardPath, shared, 9);
    const auto listed = directory.properties(first);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].display, panelDisplay);
    EXPECT_EQ(listed[0].physicalDimensions.width, 340u);
    // The resolution is that of the panel's larger mode, 2560x1440, although 1920x1080 comes
    // first.
    EXPECT_EQ(listed[0].physicalResolution.width, 2560u);
    EXPECT_EQ(listed[0].physicalResolution.height, 1440u);
    EXPECT_NE(listed[0].displayName, nullptr);
    ASSERT_EQ(directory.properties(second).size(), 1u);
    EXPECT_EQ(directory.properties(second)[0].display, monitorDisplay);
    EXPECT_TRUE(directory.owns(monitorDisplay));
    // A null display gives an empty list and not an error.
    EXPECT_TRUE(directory.modes(VK_NULL_HANDLE).empty());
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(VulkanLayerDisplayStateTest, TheStateFollowsAcquiresFramesAndReleases) {
    const auto scanout = std::filesystem::temp_directory_path() /
                         std::string("tesk-display-state-").append(std::to_string(::getpid()));
    std::filesystem::create_directories(scanout);
    int storage = 0;
    const VkPhysicalDevice gpu = fakeDevice(storage);
    DisplayDirectory directory(scanout);
    const auto display = directory.find(gpu, firstUuid, cardPath, card("any", panel), 7);
    // Files are named after the card's file name and the connector id: card0 and 7 give card0-7.
    const auto state = [&] { return readFile(scanout / "card0-7.state"); };
    const auto picture = scanout / "card0-7.ppm";
    int pictures = 0;
    // Writes its running number into the picture, so the content tells which call made the file.
    const auto writePicture = [&](const std::filesystem::path& path) {
        EXPECT_EQ(path, picture);
        std::ofstream(path) << ++pictures;
    };

    ASSERT_EQ(directory.acquire(gpu, cardPath, display), VK_SUCCESS);
    EXPECT_EQ(state(), "acquired=1\nplane=0\npresents=0\n");
    EXPECT_TRUE(directory.show(display, 1, writePicture));
    EXPECT_TRUE(directory.show(display, 1, writePicture));
    EXPECT_EQ(readFile(picture), "1") << "a picture is written only when missing";
    // With the file gone the next show has to write it again, and the number in it goes from 1 to
    // 2.
    std::filesystem::remove(picture);
    EXPECT_TRUE(directory.show(display, 0, writePicture));
    EXPECT_EQ(readFile(picture), "2");
    // Three shows are counted although only two pictures were written: presents follows the frames
    // and not the files.
    EXPECT_EQ(state(), "acquired=1\nplane=0\npresents=3\n");
    ASSERT_EQ(directory.release(gpu, display), VK_SUCCESS);
    EXPECT_EQ(state(), "acquired=0\nplane=0\npresents=3\n");
    // Removed so that a show accepted after the release would leave a trace. The refused one
    // writes no picture and changes no count.
    std::filesystem::remove(picture);
    EXPECT_FALSE(directory.show(display, 1, writePicture));
    EXPECT_EQ(state(), "acquired=0\nplane=0\npresents=3\n");
    EXPECT_EQ(pictures, 2);
    std::filesystem::remove_all(scanout);
}

} // namespace
} // namespace TeskVulkanLayer
