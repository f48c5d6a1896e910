// The process's allocation is replaced here so that any one allocation can be
// made to fail; this suite runs as an executable of its own for that reason.
#include "../UiApiFixture.h"

#include "tests/support/allocation/CountingAllocation.h"

#include <map>
#include <vector>

namespace UiApiTest {
namespace {

std::map<void*, int> releases;

void release(void* user) {
    ++releases[user];
}

void ignore(const VorelInputEvent*, void*) {}

using ReleaseAllocation = UiApiFixture;

// Whichever allocation fails, the call gives 0 with one error row and the
// user pointer it was given is released exactly once.
TEST_F(ReleaseAllocation, EveryFailingAllocationReleasesTheUserOnce) {
    const int32_t element = create();
    std::vector<int> users(200);
    int succeededAt = 0;
    for (int n = 1; n < 200 && succeededAt == 0; ++n) {
        const size_t rowsBefore = errors().size();
        TeskTest::failAllocation(n);
        const int result = tesk_ui_set_input_handler(window, element, 0, ignore, &users[n], release);
        const bool failed = TeskTest::endAllocationFailure();
        if (!failed) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(releases[&users[n]], 0);
            succeededAt = n;
            break;
        }
        EXPECT_EQ(result, 0) << n;
        EXPECT_EQ(releases[&users[n]], 1) << n;
        EXPECT_EQ(errors().size(), rowsBefore + 1) << n;
    }
    EXPECT_GT(succeededAt, 1);
    ASSERT_EQ(tesk_ui_destroy_element(window, element), 1);
    EXPECT_EQ(releases[&users[static_cast<size_t>(succeededAt)]], 1);
}

} // namespace
} // namespace UiApiTest
