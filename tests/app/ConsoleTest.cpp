/*
 * Drives a real Console through a pipe and checks how its reader thread queues lines, answers
 * SIGINT and shuts down. A test writes to the pipe, the reader reports through two callables into
 * ReaderEvents, and the test waits there before it takes lines with `listenRaw` or `listen`.
 * Waiting on counted events instead of sleeping keeps the order of steps fixed. The last tests
 * cover the splitting of command lines and the queue class under several producers, without the
 * fixture.
 */
#include "app/Console.h"

#include "app/ThreadedQueue.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// Far above the console's reaction time; only a broken console waits it out.
constexpr auto waitBound = std::chrono::seconds(10);

// What the console reports from its reader thread. The terminate callable can be
// held on the reader thread, so that signals can be raised between two passes.
class ReaderEvents {
public:
    // Also records the calling thread, so `readerThread` gives a usable id only after a first line
    // was queued.
    void lineQueued() {
        std::lock_guard lock(mutex);
        ++queuedLines;
        reader = pthread_self();
        changed.notify_all();
    }

    // Counts and notifies before it blocks, so a test can see the call while the reader is still
    // held inside it. The wait gives up the mutex, which lets `holdTerminate(false)` get in.
    void terminateCalled() {
        std::unique_lock lock(mutex);
        ++terminations;
        changed.notify_all();
        changed.wait(lock, [&] { return !terminateHeld; });
    }

    void holdTerminate(bool hold) {
        std::lock_guard lock(mutex);
        terminateHeld = hold;
        changed.notify_all();
    }

    // Counts run from the start of the test and are compared with "at least", so an event that
    // came before the wait is not missed.
    bool waitForLines(int count) {
        return waitUntil([&] { return queuedLines >= count; });
    }
    bool waitForTerminations(int count) {
        return waitUntil([&] { return terminations >= count; });
    }

    int lineCount() {
        std::lock_guard lock(mutex);
        return queuedLines;
    }
    int terminationCount() {
        std::lock_guard lock(mutex);
        return terminations;
    }
    pthread_t readerThread() {
        std::lock_guard lock(mutex);
        return reader;
    }

private:
    template <typename Predicate>
    bool waitUntil(Predicate predicate) {
        // The predicate runs with the mutex held. On timeout the result is the predicate's last
        // value, so false means the count was not reached within the bound.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, waitBound, predicate);
    }

    std::mutex mutex;
    std::condition_variable changed;
    int queuedLines = 0;
    int terminations = 0;
    bool terminateHeld = false;
    pthread_t reader{};
};

// Sends std::cout into a string buffer for its lifetime.
class CoutCapture {
public:
    CoutCapture()
        : previous(std::cout.rdbuf(captured.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string text() const { return captured.str(); }

private:
    // Must stay before `previous`: the constructor needs the buffer to exist when it swaps it into
    // std::cout.
    std::ostringstream captured;
    std::streambuf* previous;
};

// A console reading from a pipe that the test writes.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        readEnd = ends[0];
        writeEnd = ends[1];
    }

    ~ConsoleTest() override {
        // Releases a reader that a failing test left waiting, so the join ends.
        events.holdTerminate(false);
        // The read end is closed last, after the console and its reader are gone, so the reader
        // never polls a descriptor that has been closed or reused.
        closeInput();
        console.reset();
        close(readEnd);
    }

    // Not done in the constructor, so that a test can set up `events` first or build a console
    // with other callables.
    void start() {
        console = std::make_unique<Console>([this] { events.terminateCalled(); },
                                            [this] { events.lineQueued(); }, readEnd);
    }

    // The text goes in with one write, so several lines can reach the reader together. A failed
    // assertion leaves only this helper, not the test that called it.
    void feed(std::string_view text) {
        ASSERT_EQ(write(writeEnd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Setting -1 makes a second call do nothing; tests close the input early and the destructor
    // calls this again.
    void closeInput() {
        if (writeEnd >= 0) {
            close(writeEnd);
            writeEnd = -1;
        }
    }

    // True once the reader has taken everything written so far out of the pipe.
    bool waitUntilInputTaken() const {
        // FIONREAD gives the bytes still in the pipe. A partial line raises no event, so an
        // emptied pipe is the only sign that the reader has picked it up.
        const auto deadline = std::chrono::steady_clock::now() + waitBound;
        int unread = 0;
        while (ioctl(readEnd, FIONREAD, &unread) == 0 && unread > 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return unread == 0;
    }

    // Takes a fixed count instead of stopping at nullopt, because `listenRaw` also returns nullopt
    // for an empty line.
    std::vector<std::optional<std::string>> takeRaw(int count) {
        std::vector<std::optional<std::string>> taken;
        for (int index = 0; index < count; ++index) {
            taken.push_back(console->listenRaw());
        }
        return taken;
    }

    // Declared before `console`, whose callables refer to it, so it outlives the console's reader
    // thread.
    ReaderEvents events;
    int readEnd = -1;
    int writeEnd = -1;
    std::unique_ptr<Console> console;
};

// The fourth take finds the queue empty, which shows that no extra line was made from the final
// newline.
TEST_F(ConsoleTest, LinesOfOneWriteArriveInOrderWithOneWakePerLine) {
    start();
    feed("one\ntwo\nthree\n");
    ASSERT_TRUE(events.waitForLines(3));
    EXPECT_THAT(takeRaw(4), ElementsAre("one", "two", "three", std::nullopt));
    EXPECT_EQ(events.lineCount(), 3);
}

// On a terminal the input's open file description is shared with standard
// output: changing its flags even for one read makes log writes fail then.
// A watcher looks at the flags all the while the console reads line by line.
TEST_F(ConsoleTest, ReadingLeavesTheFlagsOfTheInputDescriptionAlone) {
    const int flags = fcntl(readEnd, F_GETFL);
    std::atomic<bool> reading{true};
    std::atomic<bool> changed{false};
    std::thread watcher([&] {
        while (reading) {
            if (fcntl(readEnd, F_GETFL) != flags) {
                changed = true;
            }
        }
    });
    start();
    int queued = 0;
    // Each line is fed only after the previous one was queued, which forces a separate read for
    // each of the 200 lines.
    while (queued < 200) {
        feed("line\n");
        // Leaves the loop instead of asserting, because returning with the watcher still joinable
        // would end the process. After a timeout on the fifth line `queued` is 5 and the line
        // count 4, so the comparison below fails.
        if (!events.waitForLines(++queued)) {
            break;
        }
    }
    reading = false;
    watcher.join();
    EXPECT_EQ(queued, events.lineCount());
    EXPECT_FALSE(changed);
}

// The empty line still causes a wake, hence three events, but its turn yields nullopt and "second"
// stays queued for the next call.
TEST_F(ConsoleTest, EmptyLineIsDroppedByListenRawAndLaterLinesWaitForTheNextCall) {
    start();
    feed("first\n\nsecond\n");
    ASSERT_TRUE(events.waitForLines(3));
    EXPECT_THAT(takeRaw(4), ElementsAre("first", std::nullopt, "second", std::nullopt));
}

// The second write both completes "abc" and begins "d", so the reader has to keep the rest of a
// read after cutting a line out of it.
TEST_F(ConsoleTest, PartialLineIsKeptUntilItsNewlineArrives) {
    start();
    feed("ab");
    ASSERT_TRUE(waitUntilInputTaken());
    feed("c\nd");
    ASSERT_TRUE(events.waitForLines(1));
    feed("\n");
    ASSERT_TRUE(events.waitForLines(2));
    EXPECT_THAT(takeRaw(3), ElementsAre("abc", "d", std::nullopt));
}

// A reader that blocked until the newline came would not get round to the signal.
TEST_F(ConsoleTest, PartialLineDoesNotKeepSigintFromBeingAnswered) {
    start();
    feed("abc");
    ASSERT_TRUE(waitUntilInputTaken());
    raise(SIGINT);
    EXPECT_TRUE(events.waitForTerminations(1));
}

TEST_F(ConsoleTest, TerminateReturnsWhileAPartialLineIsPending) {
    start();
    feed("abc");
    ASSERT_TRUE(waitUntilInputTaken());
    auto stopped = std::async(std::launch::async, [&] { console->terminate(); });
    if (stopped.wait_for(waitBound) != std::future_status::ready) {
        // The future's destructor waits for the task, so the input is closed first to end a read
        // that still waits for a newline. Without this the failing test would hang.
        closeInput();
        FAIL() << "terminate() waited for the rest of the line";
    }
}

// End of input stands in for the missing newline of "last". The reader has to go on after that, as
// SIGINT is still answered.
TEST_F(ConsoleTest, EndOfInputQueuesTheLastUnterminatedLineAndSigintStillQuits) {
    start();
    feed("one\nlast");
    closeInput();
    ASSERT_TRUE(events.waitForLines(2));
    EXPECT_THAT(takeRaw(3), ElementsAre("one", "last", std::nullopt));
    raise(SIGINT);
    EXPECT_TRUE(events.waitForTerminations(1));
}

TEST_F(ConsoleTest, SigintToTheWaitingReaderCallsTerminateAndReadingGoesOn) {
    start();
    feed("first\n");
    ASSERT_TRUE(events.waitForLines(1));
    // Directed at the reader itself, so the signal interrupts its wait; `raise` elsewhere runs the
    // handler on the test's thread. The line before it is needed to learn the thread id.
    ASSERT_EQ(pthread_kill(events.readerThread(), SIGINT), 0);
    ASSERT_TRUE(events.waitForTerminations(1));
    feed("second\n");
    ASSERT_TRUE(events.waitForLines(2));
    EXPECT_THAT(takeRaw(3), ElementsAre("first", "second", std::nullopt));
}

// Three signals raised while the reader is held merge into one further call: 1 for the first
// signal and 1 for the three make 2, not 4.
TEST_F(ConsoleTest, SignalsBetweenTwoPassesCallTerminateOnce) {
    events.holdTerminate(true);
    start();
    raise(SIGINT);
    ASSERT_TRUE(events.waitForTerminations(1));
    // The reader is held inside the first call: these all land before its next pass.
    for (int signal = 0; signal < 3; ++signal) {
        raise(SIGINT);
    }
    events.holdTerminate(false);
    ASSERT_TRUE(events.waitForTerminations(2));
    // Each line is read in a later pass than the one before, so a pending
    // signal would have been answered by the time the second line arrives.
    feed("a\n");
    ASSERT_TRUE(events.waitForLines(1));
    feed("b\n");
    ASSERT_TRUE(events.waitForLines(2));
    EXPECT_EQ(events.terminationCount(), 2);
}

// Switching reading off must not stop the handling of signals. The line is written before reading
// is enabled again, so it has to be found without any further input.
TEST_F(ConsoleTest, DisabledReadingStillAnswersSigintAndResumesWhenEnabled) {
    start();
    console->setReadingEnabled(false);
    raise(SIGINT);
    ASSERT_TRUE(events.waitForTerminations(1));
    feed("later\n");
    console->setReadingEnabled(true);
    ASSERT_TRUE(events.waitForLines(1));
    EXPECT_EQ(console->listenRaw(), "later");
}

TEST_F(ConsoleTest, DestroyingAfterTerminateReleasesTheCallableAndTheSigintHandler) {
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    // The token now lives only in the callable, so `watch` expires exactly when the console lets
    // the callable go. The line callable is left null.
    console = std::make_unique<Console>([keep = std::move(token)] {}, nullptr, readEnd);
    struct sigaction during {};
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);

    // Called twice to show that a repeated call is accepted and that neither call drops the
    // callable.
    console->terminate();
    console->terminate();
    EXPECT_FALSE(watch.expired()) << "SIGINT is answered as long as the console lives";
    console.reset();

    EXPECT_TRUE(watch.expired());
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ConsoleTest, ListenRunsKnownCommandsAndReportsUnknownOnes) {
    start();
    std::vector<Lines> calls;
    // Registered only to be replaced: if the first handler survived, `calls` would hold
    // "replaced".
    console->command("say", [&](const Lines&) { calls.push_back({"replaced"}); });
    console->command("say", [&](const Lines& pieces) { calls.push_back(pieces); });
    // Four lines: a command with extra blanks, a blank line, an unknown command and an empty line.
    // Only the third may print anything, and the handler gets the command name as its first piece.
    feed("  say   hello\n   \nbogus x\n\n");
    ASSERT_TRUE(events.waitForLines(4));

    CoutCapture output;
    console->listen();

    EXPECT_THAT(calls, ElementsAre(Lines{"say", "hello"}));
    EXPECT_EQ(output.text(), "Unknown Command\n");
    EXPECT_EQ(console->listenRaw(), std::nullopt);
}

// Each character of the delimiters counts on its own and a run of them makes no empty piece:
// "a,b;;c" with ",;" gives three pieces. With no delimiters the whole text is one piece.
TEST(ConsoleSplitTest, KeepsMaximalRunsOutsideTheDelimiters) {
    struct Case {
        std::string_view text;
        std::string_view delimiters;
        Lines pieces;
    };
    const Case cases[] = {
        {"", " ", {}},
        {"   ", " ", {}},
        {"word", " ", {"word"}},
        {"  a  bc ", " ", {"a", "bc"}},
        {"a,b;;c", ",;", {"a", "b", "c"}},
        {"a b", "", {"a b"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(Console::split(testCase.text, testCase.delimiters), testCase.pieces);
    }
}

// Items are pairs of producer and sequence number. Order is promised only within one producer, so
// the numbers of different producers may interleave freely.
TEST(ThreadedQueueTest, ConcurrentProducersLoseNothingAndKeepTheirOwnOrder) {
    constexpr int producerCount = 4;
    constexpr int itemsPerProducer = 2000;
    threaded::queue<std::pair<int, int>> queue;
    std::atomic<bool> consuming{true};
    // A reader that only tests for content must not starve the producers.
    std::thread watcher([&] {
        while (consuming) {
            static_cast<void>(queue.empty());
        }
    });
    std::vector<std::thread> producers;
    for (int producer = 0; producer < producerCount; ++producer) {
        producers.emplace_back([&queue, producer] {
            for (int sequence = 0; sequence < itemsPerProducer; ++sequence) {
                queue.push({producer, sequence});
            }
        });
    }

    std::vector<int> nextExpected(producerCount, 0);
    int received = 0;
    bool ordered = true;
    while (received < producerCount * itemsPerProducer) {
        if (const auto item = queue.tryPop()) {
            // If producer 2 delivers 0, 1, 3, the third item meets an expected 2 and `ordered`
            // stays false from then on.
            ordered = ordered && item->second == nextExpected[item->first]++;
            ++received;
        }
    }
    consuming = false;
    watcher.join();
    for (auto& producer : producers) {
        producer.join();
    }

    EXPECT_TRUE(ordered);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.tryPop(), std::nullopt);
}

} // namespace
