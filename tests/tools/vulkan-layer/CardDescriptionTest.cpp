/*
 * Checks the text format that describes a graphics card: an optional owner, then connectors, each
 * followed by its modes. The first tests parse good text and compare whole structures, including
 * the lookup by connector id. The parameterised test feeds in one malformed card at a time and
 * looks for the expected reason in the error's message. CaseName supplies the test names, and
 * PrintTo makes gtest print a case by its name.
 */
#include "tools/vulkan-layer/CardDescription.h"

#include "CaseName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;
using ::testing::HasSubstr;

TEST(VulkanLayerCardDescriptionTest, ReadsOwnerConnectorsAndBothKindsOfModes) {
    // The text also covers what the parser has to skip or accept: comment lines, blank lines,
    // indentation, a comment after the fields, and a second connector with its fields in reverse
    // order.
    const auto card = CardDescription::parse(
        "# a laptop with a monitor port\n"
        "owner 00112233-4455-6677-8899-AABBCCDDEEFF\n"
        "\n"
        "connector id=71 type=14 index=1 state=connected size=344x194   # the panel\n"
        "  drm-mode 2560x1440@60\n"
        "  drm-mode 1920x1080@60 preferred\n"
        "  vulkan-mode 1920x1080@60000\n"
        "  vulkan-mode 2560x1440@59951\n"
        "connector size=0x0 state=disconnected index=2 type=11 id=9\n");
    // The UUID's bytes stand in the order written; dashes and upper case make no difference.
    const std::array<uint8_t, 16> owner{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(card.ownerUuid, owner);
    ASSERT_EQ(card.connectors.size(), 2u);
    // Modes keep the order of the text. A drm-mode gives whole hertz and may be preferred, while a
    // vulkan-mode gives millihertz, so 59951 is 59.951 Hz.
    const ConnectorDescription panel{71,
                                     14,
                                     1,
                                     ConnectionState::Connected,
                                     344,
                                     194,
                                     {{2560, 1440, 60, false}, {1920, 1080, 60, true}},
                                     {{1920, 1080, 60000}, {2560, 1440, 59951}}};
    EXPECT_EQ(card.connectors[0], panel);
    const ConnectorDescription port{9, 11, 2, ConnectionState::Disconnected, 0, 0, {}, {}};
    EXPECT_EQ(card.connectors[1], port);
    // The result points into the card's own connector list, so it must not outlive the card; an
    // unknown id gives null.
    EXPECT_EQ(card.findConnector(9), &card.connectors[1]);
    EXPECT_EQ(card.findConnector(10), nullptr);
}

TEST(VulkanLayerCardDescriptionTest, AnyGpuOwnsACardThatNamesNone) {
    // Empty text, "any" and a missing owner line all leave the owner unset. The last text also
    // ends without a newline.
    for (const char* text :
         {"", "owner any\n", "connector id=1 type=0 index=1 state=unknown size=1x1"})
        EXPECT_FALSE(CardDescription::parse(text).ownerUuid) << text;
}

// The reason is only a part of the message, so a case can check the wording that matters to it and
// leave out the rest.
struct BadCard {
    const char* name;
    const char* text;
    const char* reason;
};

class VulkanLayerCardDescriptionErrorTest : public ::testing::TestWithParam<BadCard> {};

TEST_P(VulkanLayerCardDescriptionErrorTest, NamesTheLineAndTheReason) {
    // The exception is caught by hand because its message is checked. An exception of another type
    // passes this handler, and gtest reports it as a failure.
    try {
        CardDescription::parse(GetParam().text);
        FAIL() << "accepted " << GetParam().text;
    } catch (const CardDescriptionError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
    }
}

#define CONNECTOR "connector id=5 type=11 index=1 state=connected size=600x340\n"

INSTANTIATE_TEST_SUITE_P(
    Malformed, VulkanLayerCardDescriptionErrorTest,
    ::testing::Values(
        BadCard{"UnknownKeyword", "\n\nmonitor 1", "line 3: unknown keyword \"monitor\""},
        BadCard{"OwnerTwice", "owner any\nowner any", "line 2: the owner is named twice"},
        BadCard{"OwnerShortUuid", "owner 0011", "32 hexadecimal digits"},
        BadCard{"OwnerWithoutUuid", "owner", "expected owner"},
        BadCard{"ModeBeforeConnector", "drm-mode 640x480@60", "drm-mode before any connector"},
        BadCard{"VulkanModeBeforeConnector", "vulkan-mode 640x480@60000",
                "vulkan-mode before any connector"},
        BadCard{"ConnectorWithoutState", "connector id=5 type=11 index=1 size=1x1",
                "\"state\" is missing"},
        BadCard{"UnknownConnectorField",
                "connector id=5 type=11 index=1 state=connected size=1x1 dpi=9",
                "unknown connector field \"dpi\""},
        BadCard{"FieldTwice", "connector id=5 id=6", "\"id\" is given twice"},
        BadCard{"FieldWithoutValue", "connector id", "expected <key>=<value>"},
        BadCard{"UnknownState", "connector id=5 type=11 index=1 state=on size=1x1",
                "state \"on\" is not connected"},
        BadCard{"ConnectorIdZero", "connector id=0 type=11 index=1 state=connected size=1x1",
                "ids start at 1"},
        BadCard{"ConnectorTwice", CONNECTOR "\n" CONNECTOR,
                "line 3: connector 5 is described twice"},
        BadCard{"IdOverflows", "connector id=4294967296 type=11 index=1 state=connected size=1x1",
                "not a 32-bit decimal number"},
        BadCard{"NegativeSize", "connector id=5 type=11 index=1 state=connected size=-1x1",
                "not a 32-bit decimal number"},
        BadCard{"SizeWithoutX", "connector id=5 type=11 index=1 state=connected size=600",
                "expected size as <width>x<height>"},
        BadCard{"ModeWithoutRefresh", CONNECTOR "drm-mode 640x480", "expected a mode"},
        BadCard{"ModeOfZeroWidth", CONNECTOR "vulkan-mode 0x480@60000", "above zero"},
        BadCard{"ModeOfZeroRefresh", CONNECTOR "drm-mode 640x480@0", "above zero"},
        BadCard{"FractionalHertz", CONNECTOR "drm-mode 640x480@59.94", "\"59.94\""},
        BadCard{"UnknownModeFlag", CONNECTOR "drm-mode 640x480@60 favourite", "[preferred]"},
        BadCard{"VulkanModePreferred", CONNECTOR "vulkan-mode 640x480@60000 preferred",
                "expected vulkan-mode"}),
    CaseName());

#undef CONNECTOR

} // namespace
} // namespace TeskVulkanLayer
