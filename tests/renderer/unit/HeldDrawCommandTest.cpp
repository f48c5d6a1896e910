/*
 * Checks how single-instance indexed draws are folded into instanced ones. A helper feeds draws
 * one by one to a held command, which either takes a draw in or is released so that the draw can
 * be held instead. The tests compare the resulting commands by instance count and first instance,
 * then check the states in which nothing is held.
 */
#include "renderer/HeldDrawCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Vorel::HeldDrawCommand;

// One instance of a mesh (its index count, first index and first vertex)
// reading the record at `place`.
VkDrawIndexedIndirectCommand oneInstance(std::uint32_t indexCount, std::uint32_t firstIndex,
                                         std::int32_t firstVertex, std::uint32_t place) {
    return {indexCount, 1, firstIndex, firstVertex, place};
}

// The commands a sequence of draws becomes: each draw joins the held
// command or releases it and is held in its place.
std::vector<VkDrawIndexedIndirectCommand> merged(
    const std::vector<VkDrawIndexedIndirectCommand>& draws) {
    HeldDrawCommand held;
    std::vector<VkDrawIndexedIndirectCommand> commands;
    for (const VkDrawIndexedIndirectCommand& draw : draws) {
        // A draw that joins only raises the held command's instance count, so nothing is emitted
        // yet.
        if (held.extend(draw))
            continue;
        // Release comes before hold, so the finished command is emitted before its place is taken.
        // On the first draw nothing is held and release gives nothing.
        if (const auto released = held.release())
            commands.push_back(*released);
        held.hold(draw);
    }
    // The last run has no later draw to push it out, so it is released here.
    if (const auto released = held.release())
        commands.push_back(*released);
    return commands;
}

struct MergeCase {
    const char* name;
    std::vector<VkDrawIndexedIndirectCommand> draws;
    // Instance counts of the commands, and where each reads its first record.
    std::vector<std::uint32_t> instanceCounts;
    // Must be as long as `instanceCounts`, whose size alone is checked before both are indexed.
    std::vector<std::uint32_t> firstInstances;
};

TEST(HeldDrawCommandTest, ConsecutiveRecordsOfOneMeshBecomeOneInstancedCommand) {
    // In the third case the places are consecutive and each neighbour differs in one field only,
    // so that field alone must stop the merge. In the last one the place after the run would wrap
    // round to 0, yet the two draws still join.
    const std::vector<MergeCase> cases{
        {"one mesh at consecutive places",
         {oneInstance(6, 0, 0, 3), oneInstance(6, 0, 0, 4), oneInstance(6, 0, 0, 5)},
         {3},
         {3}},
        {"another mesh between two runs of one",
         {oneInstance(6, 0, 0, 0), oneInstance(6, 0, 0, 1), oneInstance(6, 6, 4, 2), oneInstance(6, 0, 0, 3)},
         {2, 1, 1},
         {0, 2, 3}},
        {"meshes that differ only in index count, first index or first vertex",
         {oneInstance(6, 0, 0, 0), oneInstance(3, 0, 0, 1), oneInstance(3, 3, 0, 2), oneInstance(3, 3, 4, 3)},
         {1, 1, 1, 1},
         {0, 1, 2, 3}},
        {"a gap between the records",
         {oneInstance(6, 0, 0, 0), oneInstance(6, 0, 0, 2), oneInstance(6, 0, 0, 3)},
         {1, 2},
         {0, 2}},
        {"records out of order", {oneInstance(6, 0, 0, 5), oneInstance(6, 0, 0, 4)}, {1, 1}, {5, 4}},
        {"the last place of all", {oneInstance(6, 0, 0, UINT32_MAX - 1), oneInstance(6, 0, 0, UINT32_MAX)},
         {2}, {UINT32_MAX - 1}},
    };
    for (const MergeCase& test : cases) {
        const auto commands = merged(test.draws);
        ASSERT_EQ(commands.size(), test.instanceCounts.size()) << test.name;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].instanceCount, test.instanceCounts[i]) << test.name << " " << i;
            EXPECT_EQ(commands[i].firstInstance, test.firstInstances[i]) << test.name << " " << i;
        }
    }
}

TEST(HeldDrawCommandTest, NothingHeldExtendsNothingAndReleasesNothing) {
    HeldDrawCommand held;
    EXPECT_FALSE(held.extend(oneInstance(6, 0, 0, 0)));
    EXPECT_FALSE(held.release());
    held.hold(oneInstance(6, 0, 0, 0));
    ASSERT_TRUE(held.release());
    EXPECT_FALSE(held.release());
    // Place 1 follows the released draw at place 0, so this fails only if release really forgets
    // the command.
    EXPECT_FALSE(held.extend(oneInstance(6, 0, 0, 1)));
}

} // namespace
