// Drop reads off the main thread: collected without waiting, one at a time,
// and refused when no reader thread can start.
#include "platform/wayland/DropTransfer.h"
#include "platform/wayland/Pipe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

TEST(DropTransfer, TheResultIsCollectedOnceTheReaderEnded) {
    auto pipe = Pipe::open();
    ASSERT_TRUE(pipe);
    // The read end moves out of the pipe into the transfer, while the test keeps the write end and
    // so decides when the read can finish.
    DropTransfer transfer;
    EXPECT_FALSE(transfer.take());
    ASSERT_TRUE(transfer.start(pipe->releaseReadEnd()));
    EXPECT_TRUE(transfer.pending());
    // The write end is still open, so the reader cannot have met end of file: take() has to come
    // back empty instead of blocking.
    EXPECT_FALSE(transfer.take()) << "the sender has not finished";

    auto second = Pipe::open();
    ASSERT_TRUE(second);
    EXPECT_FALSE(transfer.start(second->releaseReadEnd())) << "one read at a time";

    ASSERT_EQ(write(pipe->writeEnd(), "dropped", 7), 7);
    // End of file is what completes the read. Without this close the loop below would spin
    // forever.
    pipe->closeWriteEnd();
    std::optional<PipeReader::Result> result;
    while (!(result = transfer.take())) {
        std::this_thread::yield();
    }
    EXPECT_EQ(result->end, PipeReader::End::complete);
    EXPECT_EQ(std::string(result->bytes.begin(), result->bytes.end()), "dropped");
    EXPECT_FALSE(transfer.pending());
}

TEST(DropTransfer, AReaderThatCannotStartLeavesNothingPendingAndClosesItsEnd) {
    auto pipe = Pipe::open();
    ASSERT_TRUE(pipe);
    DropTransfer transfer;
    // The last argument stands in for starting a thread: it drops the function it is given and
    // returns false, as if no thread could start.
    EXPECT_FALSE(transfer.start(pipe->releaseReadEnd(), steadyTransferTime,
                                [](std::function<void()>) { return false; }));
    EXPECT_FALSE(transfer.pending());
    // The read end is closed: writing to the pipe fails.
    signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored the write returns -1 and sets errno. By default the signal would end
    // the test process.
    EXPECT_EQ(write(pipe->writeEnd(), "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);

    auto next = Pipe::open();
    ASSERT_TRUE(next);
    EXPECT_TRUE(transfer.start(next->releaseReadEnd())) << "later drops are not blocked";
    // Closing the write end first lets the reader reach end of file, so that wait() can return.
    next->closeWriteEnd();
    transfer.wait();
}

} // namespace
