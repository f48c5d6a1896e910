#include "modules/compositor/DisplayListing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A lister whose count changes from one call to the next, as when outputs
// come and go between counting and filling. Each filled record is named
// after its place.
struct ChangingDisplays {
    std::vector<int32_t> counts;
    std::size_t calls = 0;

    int32_t operator()(TeskDisplayInfo* out, int32_t capacity) {
        const int32_t count = counts.at(calls++);
        for (int32_t index = 0; out != nullptr && index < count && index < capacity; ++index) {
            std::snprintf(out[index].name, sizeof out[index].name, "OUT-%d", index + 1);
        }
        return count;
    }
};

std::string names(const std::vector<TeskDisplayInfo>& records) {
    std::string joined;
    for (const TeskDisplayInfo& record : records) {
        joined += std::string(joined.empty() ? "" : ",") + record.name;
    }
    return joined;
}

// Only displays reach the script: a display gone before the fill leaves no
// empty record, and one that came is listed with a second fill.
TEST(DisplayListingTest, EveryRecordListedIsAFilledDisplay) {
    struct Case {
        const char* what;
        std::vector<int32_t> counts;
        const char* listed;
        std::size_t calls;
    };
    const Case cases[] = {
        {"steady", {2, 2}, "OUT-1,OUT-2", 2},
        {"none", {0}, "", 1},
        {"one vanished", {3, 2}, "OUT-1,OUT-2", 2},
        {"all vanished", {2, 0}, "", 2},
        {"one came", {1, 2, 2}, "OUT-1,OUT-2", 3},
        {"more came twice", {1, 2, 3}, "OUT-1,OUT-2", 3},
    };
    for (const Case& test : cases) {
        ChangingDisplays lister{test.counts};
        std::vector<TeskDisplayInfo> records(5);
        const Vorel::AsyncResult result = Module::listDisplayRecords(std::ref(lister), records);
        EXPECT_TRUE(result.ok) << test.what;
        EXPECT_EQ(names(records), test.listed) << test.what;
        EXPECT_EQ(lister.calls, test.calls) << test.what;
    }
}

TEST(DisplayListingTest, AFailedCountOrFillFailsTheListing) {
    for (const std::vector<int32_t>& counts : {std::vector<int32_t>{-1}, {2, -1}, {1, 3, -1}}) {
        ChangingDisplays lister{counts};
        std::vector<TeskDisplayInfo> records;
        const Vorel::AsyncResult result = Module::listDisplayRecords(std::ref(lister), records);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "Failed to list displays");
        EXPECT_TRUE(records.empty());
    }
}

} // namespace
