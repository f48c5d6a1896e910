// Paste and drag-data writers: the whole payload, a vanished reader, a
// reader that never reads, and a thread that cannot start.
#include "platform/wayland/Pipe.h"
#include "platform/wayland/PipeWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <memory>
#include <optional>
#include <string>

namespace {

// Everything until the writer closes its end.
std::string drain(int fd) {
    std::string received;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
}

struct Sent {
    std::future<bool> written;
    std::string received;
};

// Sends payload through a pipe; the reader drains it unless it is gone.
Sent send(const std::string& payload, bool readerGone, TransferClock clock = steadyTransferTime,
          const DetachedThread::Start& start = DetachedThread::start) {
    auto pipe = Pipe::open();
    EXPECT_TRUE(pipe);
    auto finished = std::make_shared<std::promise<bool>>();
    Sent sent{finished->get_future(), {}};
    if (readerGone) {
        close(pipe->releaseReadEnd());
    }
    const int writeEnd = dup(pipe->writeEnd());
    pipe->closeWriteEnd();
    PipeWriter::send(writeEnd, std::vector<uint8_t>(payload.begin(), payload.end()),
                     [finished](bool written) { finished->set_value(written); }, std::move(clock),
                     start);
    if (!readerGone) {
        sent.received = drain(pipe->readEnd());
    }
    return sent;
}

TEST(PipeWriter, WritesTheWholePayloadAndCloses) {
    for (const std::string& payload : {std::string("paste"), std::string(), std::string(1 << 20, 'p')}) {
        Sent sent = send(payload, false);
        EXPECT_EQ(sent.received, payload) << payload.size();
        EXPECT_TRUE(sent.written.get()) << payload.size();
    }
}

// The process would end on SIGPIPE if the writer did not block it.
TEST(PipeWriter, AReaderThatClosedItsEndFailsTheWriteOnly) {
    Sent sent = send(std::string(1 << 20, 'p'), true);
    EXPECT_FALSE(sent.written.get());
}

// The clock passes the time limit after the first write has filled the
// pipe, and the reader only starts once the writer gave up.
TEST(PipeWriter, AReaderThatNeverReadsIsGivenUpAtTheTimeLimit) {
    auto reads = std::make_shared<int>(0);
    const auto start = std::chrono::steady_clock::now();
    TransferClock clock = [reads, start] {
        return (*reads)++ == 0 ? start : start + PipeWriter::timeLimit;
    };
    auto pipe = Pipe::open();
    ASSERT_TRUE(pipe);
    auto finished = std::make_shared<std::promise<bool>>();
    auto written = finished->get_future();
    const std::string payload(1 << 20, 'p');
    PipeWriter::send(dup(pipe->writeEnd()), std::vector<uint8_t>(payload.begin(), payload.end()),
                     [finished](bool all) { finished->set_value(all); }, clock);
    pipe->closeWriteEnd();
    EXPECT_FALSE(written.get());
    EXPECT_LT(drain(pipe->readEnd()).size(), payload.size());
}

TEST(PipeWriter, AWriterThatCannotStartClosesTheDescriptor) {
    Sent sent = send("paste", false, steadyTransferTime, [](std::function<void()>) { return false; });
    EXPECT_EQ(sent.received, "");
    EXPECT_FALSE(sent.written.get());
}

// Writers whose readers do not read yet hold their slots; a request beyond
// the slots fails at once, and a slot freed by a finished writer serves
// the next request.
TEST(PipeWriter, NoMoreWritersRunThanTheSlotsAllow) {
    WriterSlots slots(2);
    const std::string payload(1 << 20, 'p');
    struct Request {
        std::optional<Pipe> pipe;
        std::future<bool> written;
    };
    const auto request = [&](const std::string& bytes) {
        Request made{Pipe::open(), {}};
        EXPECT_TRUE(made.pipe);
        auto finished = std::make_shared<std::promise<bool>>();
        made.written = finished->get_future();
        PipeWriter::send(dup(made.pipe->writeEnd()), std::vector<uint8_t>(bytes.begin(), bytes.end()),
                         [finished](bool all) { finished->set_value(all); }, steadyTransferTime,
                         DetachedThread::start, slots);
        made.pipe->closeWriteEnd();
        return made;
    };
    Request first = request(payload);
    Request second = request(payload);
    Request refused = request(payload);
    EXPECT_FALSE(refused.written.get());
    EXPECT_EQ(drain(refused.pipe->readEnd()), "");
    EXPECT_EQ(slots.inUse(), 2u);

    EXPECT_EQ(drain(first.pipe->readEnd()), payload);
    EXPECT_TRUE(first.written.get());
    Request next = request("paste");
    EXPECT_EQ(drain(next.pipe->readEnd()), "paste");
    EXPECT_TRUE(next.written.get());
    EXPECT_EQ(drain(second.pipe->readEnd()), payload);
    EXPECT_TRUE(second.written.get());
    EXPECT_EQ(slots.inUse(), 0u);
}

} // namespace
