#include "app/WriteAll.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// A write call that answers with scripted results, one per call; a positive
// result writes that many bytes into `written`.
struct ScriptedWrites {
    struct Answer {
        ssize_t result;
        int error;
    };
    std::vector<Answer> answers;
    std::size_t calls = 0;
    std::string written;

    Tesk::WriteCall call() {
        return [this](int, const void* data, std::size_t size) -> ssize_t {
            const auto answer = calls < answers.size() ? answers[calls] : Answer{ssize_t(size), 0};
            ++calls;
            if (answer.result < 0) {
                errno = answer.error;
                return -1;
            }
            const auto count = std::min(static_cast<std::size_t>(answer.result), size);
            written.append(static_cast<const char*>(data), count);
            return static_cast<ssize_t>(count);
        };
    }
};

TEST(WriteAll, InterruptedAndPartialWritesGoOnWithTheRest) {
    ScriptedWrites writes;
    writes.answers = {{-1, EINTR}, {3, 0}, {-1, EINTR}, {-1, EINTR}, {2, 0}};
    EXPECT_TRUE(Tesk::writeAll(1, "abcdefghij", writes.call()));
    EXPECT_EQ(writes.written, "abcdefghij");
    EXPECT_EQ(writes.calls, 6u);
}

TEST(WriteAll, OtherFailuresAndEmptyWritesStop) {
    struct Case {
        ScriptedWrites::Answer answer;
        const char* name;
    };
    for (const auto& c : {Case{{-1, EBADF}, "error"}, Case{{-1, EAGAIN}, "would block"},
                          Case{{0, 0}, "nothing written"}}) {
        ScriptedWrites writes;
        writes.answers = {{2, 0}, c.answer};
        EXPECT_FALSE(Tesk::writeAll(1, "abcdef", writes.call())) << c.name;
        EXPECT_EQ(writes.written, "ab") << c.name;
        EXPECT_EQ(writes.calls, 2u) << c.name;
    }
}

TEST(WriteAll, EmptyTextWritesNothing) {
    ScriptedWrites writes;
    EXPECT_TRUE(Tesk::writeAll(1, "", writes.call()));
    EXPECT_EQ(writes.calls, 0u);
}

TEST(WriteAll, RealDescriptorGetsTheWholeText) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_TRUE(Tesk::writeAll(ends[1], "row\n"));
    char buffer[8] = {};
    EXPECT_EQ(read(ends[0], buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer), "row\n");
    close(ends[0]);
    close(ends[1]);
    EXPECT_FALSE(Tesk::writeAll(ends[1], "closed"));
}

} // namespace
