/*
 * Checks how a display text picks one output from a list, and how outputs turn into labels and
 * property maps. Together the lookup cases fix an order: an exact name or description comes before
 * containment, and a number is read as an index only when nothing relates to the text. A lookup
 * answers with a position in the list, or nullopt when nothing fits. The outputs are plain values
 * built in place, so no compositor takes part.
 */
#include "platform/wayland/OutputDirectory.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

WaylandOutputInfo output(const std::string& name, const std::string& description) {
    WaylandOutputInfo info;
    info.name = name;
    info.description = description;
    return info;
}

// DP-1 is contained in DP-10 and stands first, so a search that tried containment before equality
// would answer 0 for DP-10.
const OutputDirectory::Outputs displayPorts = {output("DP-1", "Acme X1"),
                                               output("DP-10", "Umbrella Acme-Pro")};

TEST(OutputDirectory, DisplayTextsFindTheirOutputPassByPass) {
    const struct {
        const char* display;
        std::optional<std::size_t> index;
    } cases[] = {
        {"DP-1", 0},         // exact name
        {"DP-10", 1},        // exact name, though DP-1 is contained in it
        {"DP", 0},           // contained in a name, first in order
        {"DP-100", 0},       // contains a name
        {"Acme X1", 0},      // exact description
        {"Umbrella Acme-Pro", 1},
        {"", 0},             // empty: the first output
        {"-1", 0},           // contained in DP-1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputDirectory::find(displayPorts, c.display), c.index) << c.display;
    }
}

// None of these texts contains a name or description here or is contained in one, so each gets as
// far as the index. A leading space and plus sign are accepted; -1 is below the range, and
// 99999999999 does not even fit 32 bits.
TEST(OutputDirectory, ATextNoNameOrDescriptionRelatesToIsReadAsAnIndex) {
    const OutputDirectory::Outputs outputs = {output("left", "Acme X1"), output("right", "Acme X2")};
    const struct {
        const char* display;
        std::optional<std::size_t> index;
    } cases[] = {
        {"1abc", 1}, // trailing text ignored
        {" +1", 1},  {"0", 0},
        {"-1", std::nullopt},
        {"5", std::nullopt}, // past the end
        {"abc", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputDirectory::find(outputs, c.display), c.index) << c.display;
    }
}

TEST(OutputDirectory, ADescriptionWinsOverANameThatOnlyContainsTheText) {
    const OutputDirectory::Outputs outputs = {output("Acme-2", "Other"), output("HDMI-A-1", "Acme")};
    EXPECT_EQ(OutputDirectory::find(outputs, "Acme"), 1u);
}

TEST(OutputDirectory, OutputsWithoutNameOrDescriptionMatchAnyTextByContainment) {
    const OutputDirectory::Outputs unnamed = {output("", "Acme X1")};
    EXPECT_EQ(OutputDirectory::find(unnamed, "anything"), 0u);
    EXPECT_EQ(OutputDirectory::find({}, ""), std::nullopt);
    // An empty list has no position to give, so even index 0 finds nothing.
    EXPECT_EQ(OutputDirectory::find({}, "0"), std::nullopt);
}

TEST(OutputDirectory, LabelsShowADescriptionThatDiffersFromTheName) {
    const OutputDirectory::Outputs outputs = {output("DP-1", "Acme X1"), output("output_7", ""),
                                              output("same", "same")};
    EXPECT_EQ(OutputDirectory::labels(outputs),
              (std::vector<std::string>{"DP-1 (Acme X1)", "output_7", "same"}));
}

TEST(OutputDirectory, PropertiesLeaveOutWhatTheCompositorDidNotSend) {
    WaylandOutputInfo bare = output("output_7", "");
    WaylandOutputInfo full = output("DP-1", "Acme X1");
    full.make = "Acme";
    full.model = "X1";
    full.physical_width_mm = 600;
    full.physical_height_mm = 340;
    full.subpixel = 1;
    full.transform = 1;
    full.width = 2560;
    full.height = 1440;
    full.refresh_mhz = 60000;
    full.mode_flags = 3;
    full.scale = 2;
    full.logical_x = 1280;
    // Zero is a real coordinate and must still appear in the map, so a zero alone does not mark a
    // value as not sent.
    full.logical_y = 0;
    full.logical_width = 1280;
    full.logical_height = 720;
    full.has_geometry = true;
    const auto maps = OutputDirectory::properties({bare, full});
    ASSERT_EQ(maps.size(), 2u);
    // The display key holds the output's name and the name key its description. Both stay for the
    // bare output, while the size, mode and scale keys drop out.
    EXPECT_EQ(maps[0], (std::map<std::string, std::string>{{"display", "output_7"}, {"name", ""}}));
    EXPECT_EQ(maps[1], (std::map<std::string, std::string>{
                           {"display", "DP-1"}, {"name", "Acme X1"}, {"make", "Acme"},
                           {"model", "X1"}, {"physical_width_mm", "600"},
                           {"physical_height_mm", "340"}, {"subpixel_layout", "1"},
                           {"transform", "1"}, {"width", "2560"}, {"height", "1440"},
                           {"refresh_rate", "60000"}, {"mode_flags", "3"}, {"scale_factor", "2"},
                           {"logical_x", "1280"}, {"logical_y", "0"}, {"logical_width", "1280"},
                           {"logical_height", "720"}}));
}

} // namespace
