#include "app/WriteAll.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A write call that answers with scripted results, one per call; a positive
// result writes that many bytes into `written`.
struct ScriptedWrites {
    struct Answer {
        ssize_t result;
        int error;
    };
    // Built with its answers rather than assigned them: GCC 12 warns
    // wrongly (nonnull) about an optimised assignment to an empty vector.
    explicit ScriptedWrites(std::vector<Answer> scripted = {})
        : answers(std::move(scripted)) {}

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
    ScriptedWrites writes({{-1, EINTR}, {3, 0}, {-1, EINTR}, {-1, EINTR}, {2, 0}});
    EXPECT_TRUE(Tesk::writeAll(1, "abcdefghij", writes.call()));
    EXPECT_EQ(writes.written, "abcdefghij");
    EXPECT_EQ(writes.calls, 6u);
}

TEST(WriteAll, OtherFailuresAndEmptyWritesStop) {
    struct Case {
        ScriptedWrites::Answer answer;
        const char* name;
    };
    for (const auto& c : {Case{{-1, EBADF}, "error"}, Case{{0, 0}, "nothing written"}}) {
        ScriptedWrites writes({{2, 0}, c.answer});
        EXPECT_FALSE(Tesk::writeAll(1, "abcdef", writes.call())) << c.name;
        EXPECT_EQ(writes.written, "ab") << c.name;
        EXPECT_EQ(writes.calls, 2u) << c.name;
    }
}

// The reader starts only once the writer has found the pipe full, so the
// writer must wait for room rather than give up on the rest.
TEST(WriteAll, AFullNonBlockingDescriptorTakesTheRestOnceItsReaderMakesRoom) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    std::size_t filled = 0;
    for (const std::string chunk(4096, 'f'); write(ends[1], chunk.data(), chunk.size()) > 0;) {
        filled += chunk.size();
    }
    std::promise<void> foundFull;
    std::string received;
    std::thread reader([&] {
        foundFull.get_future().wait();
        const int flags = fcntl(ends[0], F_GETFL);
        fcntl(ends[0], F_SETFL, flags & ~O_NONBLOCK);
        char buffer[4096];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    bool full = false;
    const std::string rows(100000, 'r');
    const bool written =
        Tesk::writeAll(ends[1], rows, [&](int descriptor, const void* data, std::size_t size) {
            const ssize_t count = ::write(descriptor, data, size);
            if (count < 0 && errno == EAGAIN && !full) {
                full = true;
                foundFull.set_value();
                errno = EAGAIN;
            }
            return count;
        });
    if (!full) {
        foundFull.set_value();
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);

    EXPECT_TRUE(written);
    EXPECT_TRUE(full);
    ASSERT_EQ(received.size(), filled + rows.size());
    EXPECT_EQ(received.substr(filled), rows);
}

// A reader that never makes room cannot hold the writer once its wait limit
// runs out; the limit is asked again after each fruitless wait.
TEST(WriteAll, AFullDescriptorIsGivenUpWhenTheWaitLimitRunsOut) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    for (const std::string chunk(4096, 'f'); write(ends[1], chunk.data(), chunk.size()) > 0;) {
    }
    std::vector<int> limits{1, 1, 0};
    std::size_t asked = 0;
    EXPECT_FALSE(Tesk::writeAll(ends[1], "more", ::write, [&] { return limits.at(asked++); }));
    EXPECT_EQ(asked, limits.size());
    close(ends[0]);
    close(ends[1]);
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
