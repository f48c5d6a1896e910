// Bounded pipe reads: the ends of a read, its size limit and its deadline on
// an injected clock.
#include "platform/wayland/Pipe.h"
#include "platform/wayland/PipeReader.h"
#include "platform/wayland/PipeWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using End = PipeReader::End;
using std::chrono::seconds;

// A clock that moves on by step each time it is read.
TransferClock steppingClock(std::chrono::milliseconds step) {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] {
        const auto current = *now;
        *now += step;
        return current;
    };
}

std::string text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(PipeReader, EndsAtTheEndOfDataAPauseTheSizeLimitOrTheDeadline) {
    const std::string big(10000, 'b');
    struct Case {
        const char* name;
        std::string sent;
        bool closesWriteEnd;
        PipeReader::Limits limits;
        std::chrono::milliseconds clockStep;
        End end;
        std::string kept;
    };
    const Case cases[] = {
        {"end of data", "hello", true, {4096, 5, seconds(5), -1}, {}, End::complete, "hello"},
        {"many chunks", big, true, {4096, 16 << 20, seconds(5), -1}, {}, End::complete, big},
        {"one byte too many", "hello", true, {4096, 4, seconds(5), -1}, {}, End::tooLarge, ""},
        {"pause keeps what came", "abc", false, {4096, 100, seconds(5), 0}, {}, End::paused, "abc"},
        // The clock passes the deadline between the first and second poll.
        {"deadline", "abc", false, {4096, 100, seconds(5), 250}, seconds(3), End::timedOut, "abc"},
        {"empty", "", true, PipeReader::clipboard, {}, End::complete, ""},
    };
    for (const auto& c : cases) {
        auto pipe = Pipe::open();
        ASSERT_TRUE(pipe);
        ASSERT_EQ(write(pipe->writeEnd(), c.sent.data(), c.sent.size()),
                  static_cast<ssize_t>(c.sent.size()));
        if (c.closesWriteEnd) {
            pipe->closeWriteEnd();
        }
        // A pipe holds 64 KiB, enough for every case before the read starts.
        const auto result = PipeReader(c.limits, steppingClock(c.clockStep)).read(pipe->readEnd());
        EXPECT_EQ(result.end, c.end) << c.name;
        if (c.end != End::tooLarge) {
            EXPECT_EQ(text(result.bytes), c.kept) << c.name;
        }
    }
}

TEST(PipeReader, ABadDescriptorFails) {
    auto pipe = Pipe::open();
    ASSERT_TRUE(pipe);
    const int readEnd = pipe->releaseReadEnd();
    close(readEnd);
    EXPECT_EQ(PipeReader(PipeReader::drop).read(readEnd).end, End::failed);
}

TEST(PipeReader, PipesAreCloseOnExec) {
    auto pipe = Pipe::open();
    ASSERT_TRUE(pipe);
    for (int end : {pipe->readEnd(), pipe->writeEnd()}) {
        EXPECT_NE(fcntl(end, F_GETFD) & FD_CLOEXEC, 0);
    }
}

// A drop or paste is at most 16 MiB, whoever sends it.
TEST(PipeReader, SixteenMebibytesAreTheMost) {
    const std::size_t limit = 16u << 20;
    for (const auto& limits : {PipeReader::drop, PipeReader::clipboard}) {
        for (const std::size_t size : {limit, limit + 1}) {
            auto pipe = Pipe::open();
            ASSERT_TRUE(pipe);
            const int writeEnd = dup(pipe->writeEnd());
            pipe->closeWriteEnd();
            std::thread writer([writeEnd, size] {
                PipeWriter::write(writeEnd, std::vector<uint8_t>(size, 'x'), steadyTransferTime);
            });
            // No pause may end the read while the writer is descheduled.
            auto patient = limits;
            patient.pauseMs = -1;
            const auto result = PipeReader(patient, steppingClock({})).read(pipe->readEnd());
            const int readEnd = pipe->releaseReadEnd();
            close(readEnd);
            writer.join();
            EXPECT_EQ(result.end, size == limit ? End::complete : End::tooLarge) << size;
        }
    }
}

} // namespace
