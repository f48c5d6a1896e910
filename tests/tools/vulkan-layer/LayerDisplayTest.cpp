/*
 * Runs the Vulkan display entry points against card files written as plain text, and checks that
 * what the text says comes back through the API. Most tests go the same way: write a card, create
 * an instance with optional layer settings, open the card for a descriptor, then turn a connector
 * id into a display handle. Modes, planes and surfaces are then reached from that handle. The
 * parameterised tests inject a failure into one numbered call and expect a repeat of that call to
 * succeed. Expected numbers come from the two card texts at the top, so changing those changes
 * many checks.
 */
#include "CaseName.h"
#include "LayerDisplayFixture.h"
#include "VkStructure.h"
#include "tests/support/vulkan/VulkanTestEnumerate.h"

#include <gmock/gmock.h>

namespace TeskVulkanLayer {
namespace {

using ::testing::ElementsAre;

// Tests pick modes by position, so the order of the vulkan-mode lines matters: index 0 is
// 1920x1080 and index 1 is 1280x720, both at 60000. The drm-mode line adds no Vulkan mode, which
// is why exactly two are expected. The size of 344x194 is what comes back as the physical
// dimensions.
const std::string laptop = "owner any\n"
                           "connector id=7 type=14 index=1 state=connected size=344x194\n"
                           "  drm-mode 1920x1080@60 preferred\n"
                           "  vulkan-mode 1920x1080@60000\n"
                           "  vulkan-mode 1280x720@60000\n";
// This text has no owner line, so it can follow an owner line of a test's choice or be appended to
// the laptop text. Its connector id 9 and its refresh rate of 75000 differ from the laptop's,
// which lets a test tell the two displays apart.
const std::string monitor = "connector id=9 type=11 index=1 state=connected size=600x340\n"
                            "  vulkan-mode 640x480@75000\n";

using VulkanLayerDisplayTest = LayerDisplayFixture;

// Follows one display from lookup through acquiring, modes and planes to a surface. The display
// stays acquired after the release step because it is acquired once more.
TEST_F(VulkanLayerDisplayTest, FindsAcquiresAndDescribesADisplay) {
    cards().write("card0", laptop);
    ASSERT_EQ(createDisplayInstance("display-planes=3"), VK_SUCCESS);
    const int card = cards().open("card0");
    VkDisplayKHR display = VK_NULL_HANDLE;
    ASSERT_EQ(getDrmDisplay(card, 7, &display), VK_SUCCESS);
    ASSERT_NE(display, VK_NULL_HANDLE);
    // The lookup is repeated through a second descriptor of the same card. The handle has to
    // depend on the connector and not on the descriptor it was found through.
    VkDisplayKHR again = VK_NULL_HANDLE;
    ASSERT_EQ(getDrmDisplay(cards().open("card0"), 7, &again), VK_SUCCESS);
    EXPECT_EQ(again, display);

    EXPECT_EQ(acquireDrmDisplay(card, display), VK_SUCCESS);
    // Acquiring a display that is already held fails, even through the same descriptor. Only after
    // the release does the same call succeed again.
    EXPECT_EQ(acquireDrmDisplay(card, display), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(releaseDisplay(display), VK_SUCCESS);
    EXPECT_EQ(acquireDrmDisplay(card, display), VK_SUCCESS);

    const auto displays = displayProperties();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].display, display);
    EXPECT_EQ(displays[0].physicalDimensions.width, 344u);
    EXPECT_EQ(displays[0].physicalDimensions.height, 194u);

    const auto modes = modeProperties(display);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].parameters.visibleRegion.width, 1920u);
    EXPECT_EQ(modes[0].parameters.visibleRegion.height, 1080u);
    EXPECT_EQ(modes[0].parameters.refreshRate, 60000u);
    // A second enumeration has to give the same mode handles, since callers keep a handle from one
    // query and pass it to later calls.
    EXPECT_EQ(modeProperties(display)[1].displayMode, modes[1].displayMode);

    const auto planes = planeProperties();
    // The setting display-planes=3 gives the planes 0, 1 and 2. Plane 2 is therefore the last that
    // supports the display, and asking about plane 3 gives an empty list.
    ASSERT_EQ(planes.size(), 3u);
    EXPECT_EQ(planes[2].currentStackIndex, 2u);
    EXPECT_THAT(planeSupportedDisplays(2), ElementsAre(display));
    EXPECT_TRUE(planeSupportedDisplays(3).empty());

    VkDisplayPlaneCapabilitiesKHR capabilities{};
    ASSERT_EQ(
        vkGetDisplayPlaneCapabilitiesKHR(physicalDevice(), modes[1].displayMode, 1, &capabilities),
        VK_SUCCESS);
    EXPECT_TRUE(capabilities.supportedAlpha & VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR);
    // The destination extent follows the mode that was passed, not the preferred one: modes[1] is
    // 1280x720, so those are the limits expected here.
    EXPECT_EQ(capabilities.maxDstExtent.width, 1280u);
    EXPECT_EQ(capabilities.maxDstExtent.height, 720u);

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    ASSERT_EQ(createPlaneSurface(modes[0].displayMode, 1, {1920, 1080}, &surface), VK_SUCCESS);
    EXPECT_NE(surface, VK_NULL_HANDLE);
    vkDestroySurfaceKHR(instance(), surface, nullptr);
    // Plane 3 is one past the last of the three planes, so the surface is refused although mode
    // and extent are right.
    EXPECT_EQ(createPlaneSurface(modes[0].displayMode, 3, {1920, 1080}, &surface),
              VK_ERROR_INITIALIZATION_FAILED);
    // The extent must equal the visible region of the mode. 1280x720 would fit inside 1920x1080,
    // and is a listed size too, but it belongs to the other mode and is refused.
    EXPECT_EQ(createPlaneSurface(modes[0].displayMode, 0, {1280, 720}, &surface),
              VK_ERROR_INITIALIZATION_FAILED);
}

// Compares the entry points that take extensible structures with the plain ones. Both have to give
// the same handles and values, with the results nested one level deeper.
TEST_F(VulkanLayerDisplayTest, TheSecondFormsAnswerAsTheFirst) {
    cards().write("card0", laptop);
    ASSERT_EQ(createDisplayInstance(), VK_SUCCESS);
    VkDisplayKHR display = VK_NULL_HANDLE;
    ASSERT_EQ(getDrmDisplay(cards().open("card0"), 7, &display), VK_SUCCESS);

    auto displays = std::vector(
        1, vkStructure<VkDisplayProperties2KHR>(VK_STRUCTURE_TYPE_DISPLAY_PROPERTIES_2_KHR));
    uint32_t count = 1;
    ASSERT_EQ(vkGetPhysicalDeviceDisplayProperties2KHR(physicalDevice(), &count, displays.data()),
              VK_SUCCESS);
    // The caller fills in sType before the call, so the query may write the nested properties but
    // has to leave the structure's header as it was.
    EXPECT_EQ(displays[0].sType, VK_STRUCTURE_TYPE_DISPLAY_PROPERTIES_2_KHR);
    EXPECT_EQ(displays[0].displayProperties.display, display);

    auto planes = std::vector(2, vkStructure<VkDisplayPlaneProperties2KHR>(
                                     VK_STRUCTURE_TYPE_DISPLAY_PLANE_PROPERTIES_2_KHR));
    // The count says 1 although the array has room for 2. With more than one plane present by
    // default, the call has to stop at the declared count, leave it at 1 and report VK_INCOMPLETE.
    count = 1;
    EXPECT_EQ(
        vkGetPhysicalDeviceDisplayPlaneProperties2KHR(physicalDevice(), &count, planes.data()),
        VK_INCOMPLETE);
    EXPECT_EQ(count, 1u);

    auto modes = std::vector(2, vkStructure<VkDisplayModeProperties2KHR>(
                                    VK_STRUCTURE_TYPE_DISPLAY_MODE_PROPERTIES_2_KHR));
    // The count is both input and output and still holds 1 from the plane query. Without this
    // reset only one of the two modes would be written.
    count = 2;
    ASSERT_EQ(vkGetDisplayModeProperties2KHR(physicalDevice(), display, &count, modes.data()),
              VK_SUCCESS);
    EXPECT_EQ(modes[1].displayModeProperties.displayMode, modeProperties(display)[1].displayMode);

    auto plane = vkStructure<VkDisplayPlaneInfo2KHR>(VK_STRUCTURE_TYPE_DISPLAY_PLANE_INFO_2_KHR);
    plane.mode = modes[0].displayModeProperties.displayMode;
    plane.planeIndex = 0;
    auto capabilities = vkStructure<VkDisplayPlaneCapabilities2KHR>(
        VK_STRUCTURE_TYPE_DISPLAY_PLANE_CAPABILITIES_2_KHR);
    ASSERT_EQ(vkGetDisplayPlaneCapabilities2KHR(physicalDevice(), &plane, &capabilities),
              VK_SUCCESS);
    // The capabilities were asked for with modes[0], so the source width is that of 1920x1080.
    EXPECT_EQ(capabilities.capabilities.maxSrcExtent.width, 1920u);
}

// Creating a mode acts as a lookup among the modes of the card: matching parameters give back the
// existing handle, and others are refused.
TEST_F(VulkanLayerDisplayTest, CreatingAModeGivesTheListedModeOnly) {
    cards().write("card0", laptop);
    ASSERT_EQ(createDisplayInstance(), VK_SUCCESS);
    VkDisplayKHR display = VK_NULL_HANDLE;
    ASSERT_EQ(getDrmDisplay(cards().open("card0"), 7, &display), VK_SUCCESS);
    const auto listed = modeProperties(display).at(1);

    VkDisplayModeKHR mode = VK_NULL_HANDLE;
    ASSERT_EQ(createDisplayMode(display, listed.parameters, &mode), VK_SUCCESS);
    EXPECT_EQ(mode, listed.displayMode);
    // The size matches the listed mode and only the refresh rate differs, 59940 against 60000.
    // There is no rounding to the nearest rate.
    EXPECT_EQ(createDisplayMode(display, {{1280, 720}, 59940}, &mode),
              VK_ERROR_INITIALIZATION_FAILED);
    // The variable held the listed handle from the successful call, so null here proves that the
    // failing call overwrote it.
    EXPECT_EQ(mode, VK_NULL_HANDLE);
}

// Checks what a surface on a display plane reports to code that is about to build a swapchain. The
// second mode is used, so an answer of 1280x720 cannot come from the first mode by mistake.
TEST_F(VulkanLayerDisplayTest, APlaneSurfaceOffersItsModeFifoAndFourFormats) {
    cards().write("card0", laptop);
    ASSERT_EQ(createDisplayInstance(), VK_SUCCESS);
    VkDisplayKHR display = VK_NULL_HANDLE;
    ASSERT_EQ(getDrmDisplay(cards().open("card0"), 7, &display), VK_SUCCESS);
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    ASSERT_EQ(createPlaneSurface(modeProperties(display)[1].displayMode, 0, {1280, 720}, &surface),
              VK_SUCCESS);

    VkBool32 supported = VK_FALSE;
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice(), 0, surface, &supported),
              VK_SUCCESS);
    EXPECT_TRUE(supported);
    VkSurfaceCapabilitiesKHR capabilities{};
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice(), surface, &capabilities),
              VK_SUCCESS);
    EXPECT_EQ(capabilities.currentExtent.width, 1280u);
    EXPECT_EQ(capabilities.currentExtent.height, 720u);
    constexpr VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                        VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                        VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Masking with the three flags and comparing with the whole mask requires each of them, while
    // further usage flags are still allowed.
    EXPECT_EQ(capabilities.supportedUsageFlags & usage, usage);
    const auto formats = TeskTest::enumerateVk<VkSurfaceFormatKHR>(
        "vkGetPhysicalDeviceSurfaceFormatsKHR", [&](uint32_t* count, VkSurfaceFormatKHR* items) {
            return vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice(), surface, count, items);
        });
    EXPECT_EQ(formats.size(), 4u);

    auto surfaceInfo = vkStructure<VkPhysicalDeviceSurfaceInfo2KHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SURFACE_INFO_2_KHR);
    surfaceInfo.surface = surface;
    auto capabilities2 =
        vkStructure<VkSurfaceCapabilities2KHR>(VK_STRUCTURE_TYPE_SURFACE_CAPABILITIES_2_KHR);
    ASSERT_EQ(
        vkGetPhysicalDeviceSurfaceCapabilities2KHR(physicalDevice(), &surfaceInfo, &capabilities2),
        VK_SUCCESS);
    EXPECT_EQ(capabilities2.surfaceCapabilities.currentExtent.width, 1280u);
    EXPECT_EQ(capabilities2.surfaceCapabilities.supportedUsageFlags & usage, usage);
    // Five slots are offered for four formats. The call has to lower the count to 4, and the loop
    // below then compares only the entries that were filled, in the same order as the plain query
    // gave them.
    std::vector formats2(5,
                         vkStructure<VkSurfaceFormat2KHR>(VK_STRUCTURE_TYPE_SURFACE_FORMAT_2_KHR));
    uint32_t count = 5;
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceFormats2KHR(physicalDevice(), &surfaceInfo, &count,
                                                    formats2.data()),
              VK_SUCCESS);
    ASSERT_EQ(count, 4u);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(formats2[i].sType, VK_STRUCTURE_TYPE_SURFACE_FORMAT_2_KHR);
        EXPECT_EQ(formats2[i].surfaceFormat.format, formats[i].format);
        EXPECT_EQ(formats2[i].surfaceFormat.colorSpace, formats[i].colorSpace);
    }

    const auto modes = TeskTest::enumerateVk<VkPresentModeKHR>(
        "vkGetPhysicalDeviceSurfacePresentModesKHR", [&](uint32_t* count, VkPresentModeKHR* items) {
            return vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice(), surface, count,
                                                             items);
        });
    // ElementsAre fixes the whole list, so one more present mode would fail the test as well as a
    // missing FIFO.
    EXPECT_THAT(modes, ElementsAre(VK_PRESENT_MODE_FIFO_KHR));
    vkDestroySurfaceKHR(instance(), surface, nullptr);
}

// Each GPU may find a display only on the card whose owner line carries its device UUID. All four
// pairs of card and GPU are tried.
TEST_F(VulkanLayerDisplayTest, TwoGpusOwnDifferentCardsAndOnlyTheOwnerClaimsOne) {
    ASSERT_TRUE(environment_.addSecondGpu());
    // The owners are crossed on purpose: card0 names the UUID beginning with 02, which GPU 1 is
    // given below, and card1 the one beginning with 01, given to GPU 0. The second is written with
    // dashes, so both spellings have to match the undashed setting.
    cards().write("card0", "owner 02000000000000000000000000000000\n" + monitor);
    cards().write("card1", "owner 01000000-0000-0000-0000-000000000000\n" + monitor);
    ASSERT_EQ(createDisplayInstance("device-uuid@0=01000000000000000000000000000000;"
                                    "device-uuid@1=02000000000000000000000000000000"),
              VK_SUCCESS);
    const auto devices = TeskTest::enumerateVk<VkPhysicalDevice>(
        "vkEnumeratePhysicalDevices", [this](uint32_t* count, VkPhysicalDevice* items) {
            return vkEnumeratePhysicalDevices(instance(), count, items);
        });
    ASSERT_EQ(devices.size(), 2u);
    const std::array<int, 2> cardOf = {cards().open("card0"), cards().open("card1")};
    for (size_t card = 0; card < 2; ++card) {
        for (size_t gpu = 0; gpu < 2; ++gpu) {
            SCOPED_TRACE(testing::Message() << "card" << card << " on GPU " << gpu);
            // Because of the crossing, the owner is the GPU whose index differs from the card's.
            // For card 0 that is GPU 1, and for card 1 it is GPU 0.
            const bool owner = card != gpu;
            VkDisplayKHR display = VK_NULL_HANDLE;
            EXPECT_EQ(getDrmDisplay(cardOf[card], 9, &display, devices[gpu]),
                      owner ? VK_SUCCESS : VK_ERROR_INITIALIZATION_FAILED);
            // A GPU that does not own the card has to get a null handle besides the error.
            EXPECT_EQ(display != VK_NULL_HANDLE, owner);
        }
    }
}

// Under the upper copy these faults, which only the layer reads, must still
// reach the caller: the upper copy may not answer in the layer's place.
using VulkanLayerDisplayFaultTest = OnLayerStack<LayerDisplayFixture>;

// Each fault carries @1 and so hits only the first call of its entry point. Every step is
// therefore made twice: the first call returns the injected error, the second succeeds and
// supplies the handle for the next step.
TEST_P(VulkanLayerDisplayFaultTest, InjectedFaultsReachTheCaller) {
    cards().write("card0", laptop);
    ASSERT_EQ(
        createDisplayInstance("fail=vkGetDrmDisplayEXT@1:VK_ERROR_OUT_OF_HOST_MEMORY;"
                              "fail=vkAcquireDrmDisplayEXT@1:VK_ERROR_INITIALIZATION_FAILED;"
                              "fail=vkCreateDisplayModeKHR@1:VK_ERROR_OUT_OF_HOST_MEMORY;"
                              "fail=vkCreateDisplayPlaneSurfaceKHR@1:VK_ERROR_OUT_OF_HOST_MEMORY"),
        VK_SUCCESS);
    const int card = cards().open("card0");
    VkDisplayKHR display = VK_NULL_HANDLE;
    EXPECT_EQ(getDrmDisplay(card, 7, &display), VK_ERROR_OUT_OF_HOST_MEMORY);
    EXPECT_EQ(display, VK_NULL_HANDLE);
    ASSERT_EQ(getDrmDisplay(card, 7, &display), VK_SUCCESS);
    EXPECT_EQ(acquireDrmDisplay(card, display), VK_ERROR_INITIALIZATION_FAILED);
    // The retry succeeds only if the failed acquire left the display free, since acquiring a held
    // display is an error of its own.
    EXPECT_EQ(acquireDrmDisplay(card, display), VK_SUCCESS);
    const auto listed = modeProperties(display).at(0);
    VkDisplayModeKHR mode = VK_NULL_HANDLE;
    EXPECT_EQ(createDisplayMode(display, listed.parameters, &mode), VK_ERROR_OUT_OF_HOST_MEMORY);
    EXPECT_EQ(mode, VK_NULL_HANDLE);
    ASSERT_EQ(createDisplayMode(display, listed.parameters, &mode), VK_SUCCESS);
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    EXPECT_EQ(createPlaneSurface(mode, 0, {1920, 1080}, &surface), VK_ERROR_OUT_OF_HOST_MEMORY);
    EXPECT_EQ(surface, VK_NULL_HANDLE);
    ASSERT_EQ(createPlaneSurface(mode, 0, {1920, 1080}, &surface), VK_SUCCESS);
    vkDestroySurfaceKHR(instance(), surface, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stacks, VulkanLayerDisplayFaultTest, layerStacks, CaseName());

// What a display query the fault is injected into is made on: a found and
// acquired display and its 1920x1080 mode.
struct QueryTarget {
    VkInstance instance;
    VkPhysicalDevice gpu;
    VkDisplayKHR display;
    VkDisplayModeKHR mode;
};

// `count` for the enumerations.
using DisplayQuery = VkResult (*)(const QueryTarget&, uint32_t* count);

// One row per entry point. The query must call the same function that entryPoint names, because
// that name goes into the fault setting and the fault would otherwise never be met.
struct QueryFaultCase {
    const char* name;
    const char* entryPoint;
    DisplayQuery query;
    // True when the query writes a count. A failure then has to set the count to 0; for the other
    // queries the caller's value stays untouched.
    bool lists;
};

// The lambdas capture nothing, so they convert to plain function pointers, and everything they
// need comes in through the target. The enumerations pass a null array and thus ask only for the
// count.
const QueryFaultCase queryFaults[] = {
    {"Displays", "vkGetPhysicalDeviceDisplayPropertiesKHR",
     [](const QueryTarget& on, uint32_t* count) {
         return vkGetPhysicalDeviceDisplayPropertiesKHR(on.gpu, count, nullptr);
     },
     true},
    {"Displays2", "vkGetPhysicalDeviceDisplayProperties2KHR",
     [](const QueryTarget& on, uint32_t* count) {
         return vkGetPhysicalDeviceDisplayProperties2KHR(on.gpu, count, nullptr);
     },
     true},
    {"Planes2", "vkGetPhysicalDeviceDisplayPlaneProperties2KHR",
     [](const QueryTarget& on, uint32_t* count) {
         return vkGetPhysicalDeviceDisplayPlaneProperties2KHR(on.gpu, count, nullptr);
     },
     true},
    {"PlaneDisplays", "vkGetDisplayPlaneSupportedDisplaysKHR",
     [](const QueryTarget& on, uint32_t* count) {
         return vkGetDisplayPlaneSupportedDisplaysKHR(on.gpu, 0, count, nullptr);
     },
     true},
    {"Modes", "vkGetDisplayModePropertiesKHR",
     [](const QueryTarget& on, uint32_t* count) {
         return vkGetDisplayModePropertiesKHR(on.gpu, on.display, count, nullptr);
     },
     true},
    {"Modes2", "vkGetDisplayModeProperties2KHR",
     [](const QueryTarget& on, uint32_t* count) {
         return vkGetDisplayModeProperties2KHR(on.gpu, on.display, count, nullptr);
     },
     true},
    {"PlaneCapabilities", "vkGetDisplayPlaneCapabilitiesKHR",
     [](const QueryTarget& on, uint32_t*) {
         VkDisplayPlaneCapabilitiesKHR capabilities{};
         return vkGetDisplayPlaneCapabilitiesKHR(on.gpu, on.mode, 0, &capabilities);
     },
     false},
    {"PlaneCapabilities2", "vkGetDisplayPlaneCapabilities2KHR",
     [](const QueryTarget& on, uint32_t*) {
         auto plane =
             vkStructure<VkDisplayPlaneInfo2KHR>(VK_STRUCTURE_TYPE_DISPLAY_PLANE_INFO_2_KHR);
         plane.mode = on.mode;
         auto capabilities = vkStructure<VkDisplayPlaneCapabilities2KHR>(
             VK_STRUCTURE_TYPE_DISPLAY_PLANE_CAPABILITIES_2_KHR);
         return vkGetDisplayPlaneCapabilities2KHR(on.gpu, &plane, &capabilities);
     },
     false},
    {"Release", "vkReleaseDisplayEXT",
     [](const QueryTarget& on, uint32_t*) {
         // This function is looked up through the instance instead of being called directly like
         // the others, which is why the target carries an instance.
         const auto release = reinterpret_cast<PFN_vkReleaseDisplayEXT>(
             vkGetInstanceProcAddr(on.instance, "vkReleaseDisplayEXT"));
         return release(on.gpu, on.display);
     },
     false},
};

class VulkanLayerDisplayQueryFaultTest : public LayerDisplayFixture,
                                         public ::testing::WithParamInterface<QueryFaultCase> {};

// The setup has to leave the fault unspent, so that the first call of the entry point is the one
// made by the query. A new setup step must not go through any function in the table.
TEST_P(VulkanLayerDisplayQueryFaultTest, ReachesTheCallerAndListsNothing) {
    cards().write("card0", laptop);
    ASSERT_EQ(createDisplayInstance(std::string("fail=") + GetParam().entryPoint +
                                    "@1:VK_ERROR_OUT_OF_HOST_MEMORY"),
              VK_SUCCESS);
    const int card = cards().open("card0");
    QueryTarget target{instance(), physicalDevice(), VK_NULL_HANDLE, VK_NULL_HANDLE};
    ASSERT_EQ(getDrmDisplay(card, 7, &target.display), VK_SUCCESS);
    ASSERT_EQ(acquireDrmDisplay(card, target.display), VK_SUCCESS);
    // The mode parameters are written out to match the first mode of the card, so no mode
    // enumeration is needed beforehand. Such an enumeration could use up the fault in the row for
    // modes.
    ASSERT_EQ(createDisplayMode(target.display, {{1920, 1080}, 60000}, &target.mode), VK_SUCCESS);

    // Five is a value that no query here would give, as the card has one connector and two modes.
    // It shows whether the failing call wrote the count: 0 for enumerations, still 5 for the rest.
    uint32_t count = 5;
    EXPECT_EQ(GetParam().query(target, &count), VK_ERROR_OUT_OF_HOST_MEMORY);
    EXPECT_EQ(count, GetParam().lists ? 0u : 5u);
    // The fault was for the first call only, so the same query on the same target now succeeds.
    // For the release row this also shows that the failed release can be repeated.
    EXPECT_EQ(GetParam().query(target, &count), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, VulkanLayerDisplayQueryFaultTest,
                         ::testing::ValuesIn(queryFaults), CaseName());

// Pairs a card text with the connector id to ask for. The text is a std::string because rows are
// joined from the shared card texts.
struct MissingDisplayCase {
    const char* name;
    std::string card;
    uint32_t connector;
};

class VulkanLayerMissingDisplayTest : public LayerDisplayFixture,
                                      public ::testing::WithParamInterface<MissingDisplayCase> {};

TEST_P(VulkanLayerMissingDisplayTest, GivesANullDisplay) {
    cards().write("card0", GetParam().card);
    ASSERT_EQ(createDisplayInstance(), VK_SUCCESS);
    // The handle starts as a non-null dummy, so that null afterwards must have been written by the
    // call. It is never passed on as a display.
    VkDisplayKHR display = reinterpret_cast<VkDisplayKHR>(uintptr_t{1});
    // Only failure is required here; which error is returned is left open, as the rows fail for
    // different reasons.
    EXPECT_NE(getDrmDisplay(cards().open("card0"), GetParam().connector, &display), VK_SUCCESS);
    EXPECT_EQ(display, VK_NULL_HANDLE);
    // In the row with the unknown connector the card does hold connector 7, yet the list is empty.
    // A display is listed only once it has been found through a lookup.
    EXPECT_TRUE(displayProperties().empty());
}

// The first row asks a valid card for id 8 where only 7 exists. The second has the right connector
// but an owner that matches no GPU, and the third has a connector line with nothing but its id.
INSTANTIATE_TEST_SUITE_P(
    Cards, VulkanLayerMissingDisplayTest,
    ::testing::Values(MissingDisplayCase{"UnknownConnector", laptop, 8},
                      MissingDisplayCase{"CardOfNoGpu",
                                         "owner ffffffffffffffffffffffffffffffff\n" + monitor, 9},
                      MissingDisplayCase{"MalformedCard", "connector id=9\n", 9}),
    [](const auto& info) { return std::string(info.param.name); });

// A card may change while it is open. The descriptor is taken before the rewrite and used after
// it, so the lookup has to see the new text and not what was there at opening time.
TEST_F(VulkanLayerDisplayTest, FindsAConnectorAddedToARewrittenCard) {
    cards().write("card0", laptop);
    ASSERT_EQ(createDisplayInstance(), VK_SUCCESS);
    const int card = cards().open("card0");
    VkDisplayKHR panel = VK_NULL_HANDLE, external = VK_NULL_HANDLE;
    ASSERT_EQ(getDrmDisplay(card, 7, &panel), VK_SUCCESS);
    // The failed lookup must not be remembered, because the same id is expected to be found after
    // the rewrite.
    EXPECT_NE(getDrmDisplay(card, 9, &external), VK_SUCCESS);

    // The laptop text comes first, so its owner line also covers the appended connector 9.
    cards().write("card0", laptop + monitor);
    ASSERT_EQ(getDrmDisplay(card, 9, &external), VK_SUCCESS);
    EXPECT_NE(external, VK_NULL_HANDLE);
    VkDisplayKHR panelAgain = VK_NULL_HANDLE;
    ASSERT_EQ(getDrmDisplay(card, 7, &panelAgain), VK_SUCCESS);
    // The handle given out before the rewrite has to stay valid for the connector that is still
    // there.
    EXPECT_EQ(panelAgain, panel);
    EXPECT_EQ(displayProperties().size(), 2u);
    EXPECT_EQ(modeProperties(external).at(0).parameters.refreshRate, 75000u);
}

} // namespace
} // namespace TeskVulkanLayer
