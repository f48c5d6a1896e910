// What an outgoing drag may ask for.
#include "platform/wayland/DragStartRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the limits on an outgoing drag through tables of cases, each handed to a rule that
// answers yes or no without a window or compositor. Actions are a bit mask, copy 1, move 2 and ask
// 4, so 3 means copy or move, and 5 fails at version 3 because of its ask bit.
TEST(DragStartRules, ActionsAreCopyMoveOrBothAndMovingNeedsVersion3) {
    const struct {
        uint32_t actions;
        uint32_t version;
        bool allowed;
    } cases[] = {
        {1, 3, true}, {2, 3, true},  {3, 3, true},  {1, 2, true},  {1, 1, true},
        {2, 2, false}, {3, 2, false}, {0, 3, false}, {4, 3, false}, {5, 3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DragStartRules::allowsActions(c.actions, c.version), c.allowed)
            << c.actions << " at version " << c.version;
    }
}

TEST(DragStartRules, ItemsNeedCleanTypesAndFitTheirLimits) {
    const auto bytes = [](std::size_t size) { return std::vector<uint8_t>(size, 'd'); };
    // The sizes derive from the constant, so the cases follow if it changes. Four full items pass
    // and one more byte fails, which puts the limit for a whole drag at four times that of an
    // item.
    const std::size_t item = DragStartRules::maxItemBytes;
    const struct {
        const char* name;
        DragItems items;
        bool allowed;
    } cases[] = {
        {"one text", {{"text/plain", bytes(5)}}, true},
        {"empty data", {{"text/plain", {}}}, true},
        {"no item", {}, false},
        {"empty type", {{"", bytes(1)}}, false},
        {"255-byte type", {{std::string(255, 't'), bytes(1)}}, true},
        {"256-byte type", {{std::string(256, 't'), bytes(1)}}, false},
        {"zero byte in type", {{std::string("text\0plain", 10), bytes(1)}}, false},
        {"item at its limit", {{"a/a", bytes(item)}}, true},
        {"item over its limit", {{"a/a", bytes(item + 1)}}, false},
        {"drag at its limit",
         {{"a/a", bytes(item)}, {"b/b", bytes(item)}, {"c/c", bytes(item)}, {"d/d", bytes(item)}},
         true},
        {"drag over its limit",
         {{"a/a", bytes(item)}, {"b/b", bytes(item)}, {"c/c", bytes(item)}, {"d/d", bytes(item)},
          {"e/e", bytes(1)}},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DragStartRules::allowsItems(c.items), c.allowed) << c.name;
    }
}

} // namespace
