/*
 * Checks how a semicolon-separated directive text becomes a FaultConfig, without touching a Vulkan
 * device. One table compares single rules as whole FaultRule values, and a second feeds malformed
 * text and looks for a fragment of the FaultConfigError message. Between them, plain tests cover
 * empty text, several directives in one text, defaults and the lookup of a UUID by device index.
 * Each test parses its own text, so no state passes from one to the next.
 */
#include "tools/vulkan-layer/FaultConfig.h"

#include "CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;

using Schedule = FaultRule::Schedule;
using ::testing::HasSubstr;

// One row of the table of valid rules: `text` must parse to exactly one rule equal to `rule`. The
// initializers give the entry point, schedule, call number and result; only the stall row adds a
// fifth value, its time.
struct GoodRuleCase {
    const char* name;
    const char* text;
    FaultRule rule;
};

class VulkanLayerFaultConfigRuleTest : public ::testing::TestWithParam<GoodRuleCase> {};

TEST_P(VulkanLayerFaultConfigRuleTest, ParsesOneRule) {
    const auto config = FaultConfig::parse(GetParam().text);
    // A fatal check, because the next line would index an empty vector if parsing had produced no
    // rule.
    ASSERT_EQ(config.rules.size(), 1u);
    EXPECT_EQ(config.rules[0], GetParam().rule);
}

// The rows cover the three spellings of a schedule: @2 is the second call alone, @every3 is every
// third call, and @4+ is the fourth call and those after it. The KHR alias names must map to the
// same entry point value as the core names. 18446744073709551615 is 2^64 - 1, so the call number
// needs the full unsigned 64-bit range. A stall has no result to inject and therefore carries
// VK_SUCCESS beside its time of 8000 milliseconds.
INSTANTIATE_TEST_SUITE_P(
    Rules, VulkanLayerFaultConfigRuleTest,
    ::testing::Values(
        GoodRuleCase{
            "NthPresent",
            "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR",
            {FaultEntryPoint::QueuePresent, Schedule::OnlyNth, 2, VK_ERROR_OUT_OF_DATE_KHR}},
        GoodRuleCase{"EveryThirdAcquire",
                     "fail=vkAcquireNextImageKHR@every3:VK_SUBOPTIMAL_KHR",
                     {FaultEntryPoint::AcquireNextImage, Schedule::EveryNth, 3, VK_SUBOPTIMAL_KHR}},
        GoodRuleCase{"SubmitsFromTheFourth",
                     "fail=vkQueueSubmit@4+:VK_ERROR_DEVICE_LOST",
                     {FaultEntryPoint::QueueSubmit, Schedule::FromNth, 4, VK_ERROR_DEVICE_LOST}},
        GoodRuleCase{"BlanksAroundIt",
                     "  fail=vkWaitForPresentKHR@1:VK_TIMEOUT ; ",
                     {FaultEntryPoint::WaitForPresent, Schedule::OnlyNth, 1, VK_TIMEOUT}},
        GoodRuleCase{
            "AliasCountsAsCore",
            "fail=vkQueueSubmit2KHR@1:VK_ERROR_OUT_OF_HOST_MEMORY",
            {FaultEntryPoint::QueueSubmit2, Schedule::OnlyNth, 1, VK_ERROR_OUT_OF_HOST_MEMORY}},
        GoodRuleCase{"EveryCallOfAnAlias",
                     "fail=vkWaitSemaphoresKHR@every1:VK_NOT_READY",
                     {FaultEntryPoint::WaitSemaphores, Schedule::EveryNth, 1, VK_NOT_READY}},
        GoodRuleCase{"LargestCallNumber",
                     "fail=vkGetPhysicalDeviceSurfaceFormats2KHR@18446744073709551615:VK_"
                     "ERROR_SURFACE_LOST_KHR",
                     {FaultEntryPoint::SurfaceFormats2, Schedule::OnlyNth, 18446744073709551615u,
                      VK_ERROR_SURFACE_LOST_KHR}},
        GoodRuleCase{
            "DeviceCreation",
            "fail=vkCreateDevice@1:VK_ERROR_FEATURE_NOT_PRESENT",
            {FaultEntryPoint::CreateDevice, Schedule::OnlyNth, 1, VK_ERROR_FEATURE_NOT_PRESENT}},
        GoodRuleCase{"StalledSubmits",
                     "stall=vkQueueSubmit@2+:8000",
                     {FaultEntryPoint::QueueSubmit, Schedule::FromNth, 2, VK_SUCCESS, 8000}}),
    CaseName());

// Blank pieces between semicolons are skipped, not treated as directives without a value. That
// matters because a piece with text but no "=", such as "fail", is an error in the table of
// malformed input further down.
TEST(VulkanLayerFaultConfigTest, EmptyTextAsksForNothing) {
    for (const char* text : {"", " ", ";;", " ; "}) {
        const auto config = FaultConfig::parse(text);
        EXPECT_TRUE(config.rules.empty()) << text;
        EXPECT_TRUE(config.hiddenFeatures.empty()) << text;
        EXPECT_TRUE(config.hiddenExtensions.empty()) << text;
        EXPECT_FALSE(config.deviceUuid) << text;
    }
}

// Repeated keys add to their list and do not overwrite it. The order of the rules carries meaning,
// since the counters let the first matching rule answer: on the second present both rules here
// match, and the out-of-date one has to win.
TEST(VulkanLayerFaultConfigTest, CombinesDirectivesInOrder) {
    const auto config = FaultConfig::parse(
        "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR;hide-feature=presentWait;"
        "fail=vkQueuePresentKHR@every2:VK_SUBOPTIMAL_KHR;hide-extension=VK_KHR_present_id;"
        "hide-feature=synchronization2;device-uuid=00112233-4455-6677-8899-aabbccddeeFF;"
        "hide-surface-format=VK_FORMAT_B8G8R8A8_SRGB;hide-surface-format=VK_FORMAT_B8G8R8A8_UNORM");
    // Fatal for the same reason as above: both elements are read next.
    ASSERT_EQ(config.rules.size(), 2u);
    EXPECT_EQ(config.rules[0].result, VK_ERROR_OUT_OF_DATE_KHR);
    EXPECT_EQ(config.rules[1].result, VK_SUBOPTIMAL_KHR);
    EXPECT_THAT(config.hiddenFeatures, ::testing::ElementsAre("presentWait", "synchronization2"));
    EXPECT_THAT(config.hiddenExtensions, ::testing::ElementsAre("VK_KHR_present_id"));
    // The formats are compared without regard to order, unlike the features and extensions, which
    // must come out in the order of the text.
    EXPECT_THAT(config.hiddenSurfaceFormats,
                ::testing::UnorderedElementsAre(VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_B8G8R8A8_UNORM));
    // The UUID is optional and is dereferenced below, so the test has to stop here if it was not
    // set.
    ASSERT_TRUE(config.deviceUuid);
    // The dashes of the text are dropped and each pair of digits gives one byte in reading order.
    // The mixed case at the end, "eeFF", checks that upper-case and lower-case digits both count,
    // giving 0xee and 0xff.
    const std::array<uint8_t, 16> expected{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                           0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(*config.deviceUuid, expected);
}

TEST(VulkanLayerFaultConfigTest, ReadsTheDisplayDirectives) {
    // Empty text yields the defaults, which pins the values a user gets when a display directive
    // is left out.
    const auto defaults = FaultConfig::parse("");
    EXPECT_EQ(defaults.displayPlanes, 2u);
    EXPECT_TRUE(defaults.scanoutDirectory.empty());
    EXPECT_EQ(defaults.instanceDelayMs, 0u);
    EXPECT_EQ(defaults.displayAcquisition, AcquisitionRule::PerDisplay);

    // The blank inside the scanout path has to survive, so trimming may only touch the ends of a
    // directive. 3600000 is the largest delay accepted; 3600001 is refused in the malformed table.
    const auto config = FaultConfig::parse("device-uuid=01000000000000000000000000000000;device-"
                                           "uuid@1=02000000000000000000000000000000;"
                                           "display-planes=3;scanout=/tmp/scan out;"
                                           "display-acquisition=per-gpu;"
                                           "instance-delay-ms=3600000");
    EXPECT_EQ(config.displayPlanes, 3u);
    EXPECT_EQ(config.displayAcquisition, AcquisitionRule::PerGpu);
    EXPECT_EQ(config.scanoutDirectory, "/tmp/scan out");
    EXPECT_EQ(config.instanceDelayMs, 3'600'000u);
    // The braces set only the first byte and leave the other fifteen zero, which matches "01" or
    // "02" followed by thirty zeros.
    const std::array<uint8_t, 16> first{1}, second{2};
    // An indexed UUID applies to its own device, and the plain one serves the devices without an
    // entry. Device 1 therefore gets the second value, while devices 0 and 2 both get the first.
    EXPECT_EQ(config.uuidOfDevice(0), first);
    EXPECT_EQ(config.uuidOfDevice(1), second);
    EXPECT_EQ(config.uuidOfDevice(2), first);
    // With an entry for device 1 alone there is nothing to fall back on, so device 0 gets an empty
    // optional and not the UUID of its neighbour.
    EXPECT_FALSE(
        FaultConfig::parse("device-uuid@1=02000000000000000000000000000000").uuidOfDevice(0));
}

// One malformed text. `reason` is only a part of the expected message, so the wording around it
// can change without breaking the row.
struct BadCase {
    const char* name;
    const char* text;
    const char* reason;
};

class VulkanLayerFaultConfigErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(VulkanLayerFaultConfigErrorTest, NamesTheBadDirective) {
    try {
        // If parse returns normally, FAIL records the accepted text and leaves the test. An
        // exception of another type is not caught here, and GoogleTest reports it as a failure.
        FaultConfig::parse(GetParam().text);
        FAIL() << "accepted " << GetParam().text;
    } catch (const FaultConfigError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
    }
}

// Many rows sit just past a limit. Call 0 is refused because calls count from 1, and
// 18446744073709551616 is one more than 64 bits can hold, which is reported as not being a decimal
// number. Planes must lie in 1 to 64, and a stall must last at least 1 millisecond although an
// instance delay may be 0. Feature names are case-sensitive, so "presentwait" is unknown. The last
// row shows that one bad directive rejects the whole text even after valid ones, and that the
// message quotes the bad one.
INSTANTIATE_TEST_SUITE_P(
    Malformed, VulkanLayerFaultConfigErrorTest,
    ::testing::Values(
        BadCase{"NoValue", "fail", "expected <key>=<value>"},
        BadCase{"UnknownKey", "fial=vkQueueSubmit@1:VK_TIMEOUT", "unknown key \"fial\""},
        BadCase{"NoCallNumber", "fail=vkQueueSubmit:VK_TIMEOUT", "expected fail="},
        BadCase{"NoResult", "fail=vkQueueSubmit@1", "expected fail="},
        BadCase{"UnknownEntryPoint", "fail=vkCreateSampler@1:VK_TIMEOUT", "\"vkCreateSampler\""},
        BadCase{"CallZero", "fail=vkQueueSubmit@0:VK_TIMEOUT", "counted from 1"},
        BadCase{"EveryZero", "fail=vkQueueSubmit@every0:VK_TIMEOUT", "counted from 1"},
        BadCase{"FromZero", "fail=vkQueueSubmit@0+:VK_TIMEOUT", "counted from 1"},
        BadCase{"CallNotANumber", "fail=vkQueueSubmit@x:VK_TIMEOUT",
                "\"x\" is not a decimal number"},
        BadCase{"NegativeCall", "fail=vkQueueSubmit@-1:VK_TIMEOUT", "not a decimal number"},
        BadCase{"DoublePlus", "fail=vkQueueSubmit@2++:VK_TIMEOUT", "not a decimal number"},
        BadCase{"EmptyCall", "fail=vkQueueSubmit@:VK_TIMEOUT", "not a decimal number"},
        BadCase{"CallOverflows", "fail=vkQueueSubmit@18446744073709551616:VK_TIMEOUT",
                "not a decimal number"},
        BadCase{"UnknownResult", "fail=vkQueueSubmit@1:VK_ERROR_DEVICE_LOTS", "unknown VkResult"},
        BadCase{"NumericResult", "fail=vkQueueSubmit@1:-4", "unknown VkResult"},
        BadCase{"UnknownFeature", "hide-feature=presentwait", "cannot be hidden"},
        BadCase{"NotAnExtension", "hide-extension=present_id", "not an extension name"},
        BadCase{"BareExtensionPrefix", "hide-extension=VK_", "not an extension name"},
        BadCase{"UnknownSurfaceFormat", "hide-surface-format=VK_FORMAT_R16G16B16A16_SFLOAT",
                "not a surface format name"},
        BadCase{"ShortUuid", "device-uuid=0011", "32 hexadecimal digits"},
        BadCase{"UuidNotHex", "device-uuid=00112233445566778899aabbccddeeXX",
                "32 hexadecimal digits"},
        BadCase{"UuidOfNoIndex", "device-uuid@=00112233445566778899aabbccddeeff",
                "device index \"\" is not a decimal number"},
        BadCase{"UuidOfBadIndex", "device-uuid@x=00112233445566778899aabbccddeeff",
                "not a decimal number"},
        BadCase{"IndexedShortUuid", "device-uuid@1=0011", "32 hexadecimal digits"},
        BadCase{"NoPlanes", "display-planes=0", "1 to 64 planes"},
        BadCase{"TooManyPlanes", "display-planes=65", "1 to 64 planes"},
        BadCase{"PlanesNotANumber", "display-planes=two", "1 to 64 planes"},
        BadCase{"NoScanoutDirectory", "scanout=", "expected scanout=<directory>"},
        BadCase{"UnknownAcquisition", "display-acquisition=per-card",
                "expected display-acquisition=per-display or per-gpu"},
        BadCase{"DelayBeyondAnHour", "instance-delay-ms=3600001", "0 to 3600000 milliseconds"},
        BadCase{"DelayNotANumber", "instance-delay-ms=1s", "0 to 3600000 milliseconds"},
        BadCase{"StallOfAnotherCall", "stall=vkQueuePresentKHR@1:10",
                "only vkQueueSubmit can be stalled"},
        BadCase{"StallWithoutTime", "stall=vkQueueSubmit@1", "expected stall="},
        BadCase{"StallOfNoTime", "stall=vkQueueSubmit@1:0", "1 to 3600000 milliseconds"},
        BadCase{"StallBeyondAnHour", "stall=vkQueueSubmit@1:3600001", "1 to 3600000 milliseconds"},
        BadCase{"LaterDirectiveBad", "hide-feature=presentId;fail=vkQueueSubmit@1:VK_TIMEOUT;oops",
                "\"oops\""}),
    CaseName());

} // namespace
} // namespace TeskVulkanLayer
