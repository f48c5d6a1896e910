/*
 * Follows log rows from being appended, through the queue of a Logger, to the text that
 * flushLogsToConsole writes. The static and C functions and the flush all work on the shared
 * Logger::instance, so tests that use them install their own logger and the fixture restores the
 * old one. Printed output is captured by pointing file descriptor 1 at a temporary file, a pipe or
 * a pseudo-terminal. Clock texts are masked before comparison, because they depend on when the
 * test runs.
 */
#include "app/Logger.h"

#include "app/tesk_log.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Level = Logger::Level;

constexpr std::string_view esc = "\x1b";

// Installs a fresh logger per test and puts back whatever was installed before.
class LoggerTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so a test's logger and its wake callback,
    // which may refer to local variables of that test, do not stay installed.
    ~LoggerTest() override { Logger::instance = previous; }

    std::shared_ptr<Logger> install(std::function<void()> wake = {}) {
        Logger::instance = std::make_shared<Logger>(std::move(wake));
        return Logger::instance;
    }

private:
    std::shared_ptr<Logger> previous = Logger::instance;
};

// Writes each row as level number, colon, text and semicolon, so a whole queue compares as one
// string, such as "2:a;4:b;".
std::string describe(const std::deque<Logger::LogRow>& rows) {
    std::string text;
    for (const auto& row : rows) {
        text += std::to_string(static_cast<int>(row.level)) + ":" + row.text + ";";
    }
    return text;
}

// Points file descriptor 1 at another file for its lifetime.
class StdoutRedirect {
public:
    explicit StdoutRedirect(int target) {
        // Text still buffered from before belongs to the old target, so it has to be written out
        // before the descriptor changes.
        flushStandardOutput();
        dup2(target, STDOUT_FILENO);
    }
    ~StdoutRedirect() {
        // Output buffered during the redirect must be flushed while descriptor 1 still points at
        // the target, or it would end up in the restored output.
        flushStandardOutput();
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

private:
    static void flushStandardOutput() {
        std::cout.flush();
        std::fflush(stdout);
    }
    // Member initializers run before the constructor body, so this duplicate is taken while
    // descriptor 1 still refers to the original output.
    int saved = dup(STDOUT_FILENO);
};

std::string readWholeFile(FILE* file) {
    // The redirected descriptor shares its file offset with this stream, so after the flush the
    // position is at the end of the output.
    std::rewind(file);
    std::string output;
    // An int is needed to tell EOF apart from every possible byte value.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        output += static_cast<char>(c);
    }
    return output;
}

// What one flush writes to standard output.
std::string flushToString() {
    FILE* file = std::tmpfile();
    if (!file) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    {
        // The inner scope ends the redirect, and with it flushes the last buffered output, before
        // the file is read.
        const StdoutRedirect redirect(fileno(file));
        flushLogsToConsole();
    }
    auto output = readWholeFile(file);
    std::fclose(file);
    return output;
}

// Looks at the first eight characters only, so a whole log line may be passed in. The positions of
// the colons just have to hold something other than a digit.
bool isClockText(std::string_view text) {
    const std::string_view pattern = "dd:dd:dd";
    if (text.size() < pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Without the cast, a byte above 127 could become a negative int, for which isdigit is
        // undefined.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (digit != (pattern[i] == 'd')) {
            return false;
        }
    }
    return true;
}

// Replaces the clock at the start of each line by "T", so that printed output
// compares exactly.
std::string maskClocks(const std::string& output) {
    std::string masked;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (isClockText(line)) {
            masked += 'T';
            // Appends the line from its ninth character on, so "14:03:07 [ info ] x" becomes "T [
            // info ] x". Continuation lines of a multi-line row have no clock and are kept whole.
            masked.append(line, 8);
        } else {
            masked += line;
        }
        masked += '\n';
    }
    return masked;
}

void queueOneRowPerLevel() {
    // Level 0 and the unknown level 9 have no function of their own, so they go through writeLog.
    // A logger must be installed before this is called.
    Logger::instance->writeLog(Level::None, "zero");
    Logger::debug("one");
    Logger::info("two");
    Logger::warn("three");
    Logger::error("four");
    Logger::instance->writeLog(static_cast<Level>(9), "nine");
}

TEST(LogRowFormat, PrintsTimeLabelAndTextAsTheTableShows) {
    struct Case {
        int level;
        std::string text;
        bool colour;
        std::string expected;
    };
    // Level 0 has a label of five spaces, while levels outside 0 to 4 have an empty one. With
    // colour on, neither gets a colour code but both still get the reset. The text is printed
    // unchanged and followed by one newline, so text that ends in a newline leaves an empty line.
    const Case cases[] = {
        {1, "Ready", false, "14:03:07 [ debug ] Ready\n"},
        {2, "Ready", false, "14:03:07 [ info ] Ready\n"},
        {3, "Ready", false, "14:03:07 [ warn ] Ready\n"},
        {4, "Ready", false, "14:03:07 [ error ] Ready\n"},
        {0, "Ready", false, "14:03:07 [       ] Ready\n"},
        {5, "Ready", false, "14:03:07 [  ] Ready\n"},
        {-1, "Ready", false, "14:03:07 [  ] Ready\n"},
        {1, "Ready", true, "14:03:07 [ \x1b[34mdebug\x1b[00m ] Ready\n"},
        {2, "Ready", true, "14:03:07 [ \x1b[32minfo\x1b[00m ] Ready\n"},
        {3, "Ready", true, "14:03:07 [ \x1b[33mwarn\x1b[00m ] Ready\n"},
        {4, "Ready", true, "14:03:07 [ \x1b[31merror\x1b[00m ] Ready\n"},
        {0, "Ready", true, "14:03:07 [      \x1b[00m ] Ready\n"},
        {5, "Ready", true, "14:03:07 [ \x1b[00m ] Ready\n"},
        {-1, "Ready", true, "14:03:07 [ \x1b[00m ] Ready\n"},
        {2, "first\nsecond\n", false, "14:03:07 [ info ] first\nsecond\n\n"},
        {3, "", false, "14:03:07 [ warn ] \n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        writeLogRow(out, {static_cast<Level>(c.level), c.text}, "14:03:07", c.colour);
        EXPECT_EQ(out.str(), c.expected) << "level " << c.level << " colour " << c.colour;
    }
}

TEST(LogRowFormat, TimeIsClockOfDayOrPlaceholder) {
    const auto now = formatLogTime(std::time(nullptr));
    EXPECT_EQ(now.size(), 8u);
    EXPECT_TRUE(isClockText(now)) << now;
    // The year of this time is too large for the calendar structure, so the conversion fails and
    // the placeholder is returned.
    EXPECT_EQ(formatLogTime(std::numeric_limits<std::time_t>::max()), "--:--:--");
}

TEST_F(LoggerTest, QueueKeepsOrderAndReadersBehave) {
    Logger logger({});
    logger.writeLog(Level::Info, "a");
    logger.writeLog(Level::Error, "b");
    logger.writeLog(Level::Debug, "c");

    // Reading the buffer leaves the rows queued, as the size check below shows; logPop and
    // drainBuffer remove what they return.
    EXPECT_EQ(describe(logger.getBuffer()), "2:a;4:b;1:c;");
    EXPECT_EQ(logger.logSize(), 3u);

    const auto oldest = logger.logPop();
    EXPECT_EQ(oldest.level, Level::Info);
    EXPECT_EQ(oldest.text, "a");
    EXPECT_EQ(logger.logSize(), 2u);

    EXPECT_EQ(describe(logger.drainBuffer()), "4:b;1:c;");
    EXPECT_EQ(logger.logSize(), 0u);
    EXPECT_TRUE(logger.drainBuffer().empty());
}

// An empty queue is no error for logPop: the caller gets a default row and has to check logSize to
// tell it from a real one.
TEST_F(LoggerTest, PopOnEmptyYieldsLevelZeroAndEmptyText) {
    Logger logger({});
    const auto row = logger.logPop();
    EXPECT_EQ(row.level, Level::None);
    EXPECT_EQ(row.text, "");
    EXPECT_EQ(logger.logSize(), 0u);
}

TEST_F(LoggerTest, MemberAppendsGoToThatLoggerOnly) {
    const auto installed = install();
    Logger own({});
    own.logDebug("d");
    own.logInfo("i");
    own.logWarn("w");
    own.logError("e");
    EXPECT_EQ(describe(own.getBuffer()), "1:d;2:i;3:w;4:e;");
    EXPECT_EQ(installed->logSize(), 0u);
}

TEST_F(LoggerTest, StaticAppendsGoToTheInstalledLogger) {
    const auto installed = install();
    Logger::debug("d");
    Logger::info("i");
    Logger::warn("w");
    Logger::error("e");
    EXPECT_EQ(describe(installed->getBuffer()), "1:d;2:i;3:w;4:e;");
}

TEST_F(LoggerTest, WithoutInstalledLoggerNothingHappens) {
    Logger::instance.reset();
    Logger::debug("d");
    Logger::info("i");
    Logger::warn("w");
    Logger::error("e");
    tesk_log_error("e");
    // With no logger installed, the flush has to cope with a null instance as well as the append
    // functions do.
    EXPECT_EQ(flushToString(), "");
}

TEST_F(LoggerTest, WakeRunsAfterEachAppendWithTheLockReleased) {
    std::vector<std::size_t> queuedAtWake;
    // The callback asks the same logger for its size, so an append that still held the lock would
    // block here. The recorded sizes 1 and 2 also show that the row is queued before the wake.
    const auto logger = install([&] { queuedAtWake.push_back(Logger::instance->logSize()); });
    Logger::info("a");
    logger->writeLog(Level::Warn, "b");
    EXPECT_EQ(queuedAtWake, (std::vector<std::size_t>{1, 2}));
}

TEST_F(LoggerTest, RowFromAnotherThreadWakesAndIsPrintedByTheNextFlush) {
    std::atomic<int> wakes{0};
    std::thread::id wokenFrom;
    install([&] {
        wokenFrom = std::this_thread::get_id();
        ++wakes;
    });
    std::thread appender([] { Logger::error("from worker"); });
    // The id has to be taken before the join, after which the thread object no longer identifies a
    // thread. The join also makes it valid to read wokenFrom, which is not atomic.
    const auto appenderId = appender.get_id();
    appender.join();

    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(wokenFrom, appenderId);
    EXPECT_NE(flushToString().find("] from worker\n"), std::string::npos);
}

TEST_F(LoggerTest, FlushEmptiesTheQueueAndCanBeRepeated) {
    const auto logger = install();
    EXPECT_EQ(flushToString(), "");
    Logger::info("once");
    EXPECT_NE(flushToString().find("once"), std::string::npos);
    EXPECT_EQ(logger->logSize(), 0u);
    EXPECT_EQ(flushToString(), "");
}

TEST_F(LoggerTest, CFunctionsAppendWithTheirLevel) {
    const auto logger = install();
    tesk_log_debug("d");
    tesk_log_info("i");
    tesk_log_warn("w");
    tesk_log_error("e");
    // A null text is logged as an empty row at the level of the called function.
    tesk_log_info(nullptr);
    EXPECT_EQ(describe(logger->getBuffer()), "1:d;2:i;3:w;4:e;2:;");
}

TEST_F(LoggerTest, CFunctionsKeepExceptionsInside) {
    // The row is queued before the callback throws, so it survives; the C function swallows the
    // exception instead of passing it to a C caller.
    const auto logger = install([] { throw std::runtime_error("wake failed"); });
    tesk_log_warn("still queued");
    EXPECT_EQ(describe(logger->getBuffer()), "3:still queued;");
}

TEST_F(LoggerTest, PlainFileGetsExactRowsWithoutEscapes) {
    install();
    queueOneRowPerLevel();
    tesk_log_warn(nullptr);
    Logger::info("first\nsecond");

    const auto output = flushToString();

    EXPECT_EQ(output.find(esc), std::string::npos);
    EXPECT_EQ(maskClocks(output), "T [       ] zero\n"
                                  "T [ debug ] one\n"
                                  "T [ info ] two\n"
                                  "T [ warn ] three\n"
                                  "T [ error ] four\n"
                                  "T [  ] nine\n"
                                  "T [ warn ] \n"
                                  "T [ info ] first\n"
                                  "second\n");
}

// Returns at least size bytes unless input fails, ends or stays away for five seconds. It may
// return more, since each read takes whatever is there, up to 512 bytes.
std::string readExactly(int fd, std::size_t size) {
    std::string data;
    char chunk[512];
    while (data.size() < size) {
        pollfd ready{fd, POLLIN, 0};
        // Only a guard against hanging when output is missing.
        if (poll(&ready, 1, 5000) <= 0) {
            break;
        }
        const auto got = read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        data.append(chunk, static_cast<std::size_t>(got));
    }
    return data;
}

TEST_F(LoggerTest, RowsAppendedDuringAFlushWaitForTheNextOne) {
    install();
    // More than a pipe holds: the flush is still writing when its first byte
    // arrives, and the rows were taken before anything was written.
    const std::string early = "early" + std::string(256 * 1024, '.');
    Logger::info(early);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string firstFlush;
    {
        const StdoutRedirect redirect(ends[1]);
        std::thread flusher(flushLogsToConsole);
        firstFlush = readExactly(ends[0], 1);
        // The flusher is blocked on the full pipe at this point and has already taken its rows, so
        // this one must stay in the queue.
        Logger::info("late");
        const std::size_t rowSize =
            std::string_view("hh:mm:ss [ info ] ").size() + early.size() + 1;
        // The first read may have returned up to 512 bytes, so only the rest is requested.
        firstFlush += readExactly(ends[0], rowSize - firstFlush.size());
        // Joining before the pipe is drained would deadlock, as the flusher could not finish
        // writing. It must also finish before the redirect ends, because it writes to descriptor
        // 1.
        flusher.join();
    }
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(maskClocks(firstFlush), "T [ info ] " + early + "\n");

    const auto secondFlush = flushToString();
    EXPECT_EQ(maskClocks(secondFlush), "T [ info ] late\n");
}

TEST_F(LoggerTest, TerminalGetsColourAndOneResetPerRow) {
    int controller = -1;
    int terminal = -1;
    termios raw{};
    // Raw mode turns off output processing, so the terminal does not change each newline into a
    // carriage return and a newline.
    cfmakeraw(&raw);
    if (openpty(&controller, &terminal, nullptr, &raw, nullptr) != 0) {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    install();
    queueOneRowPerLevel();
    {
        const StdoutRedirect redirect(terminal);
        flushLogsToConsole();
    }
    const std::string expected = "T [      \x1b[00m ] zero\n"
                                 "T [ \x1b[34mdebug\x1b[00m ] one\n"
                                 "T [ \x1b[32minfo\x1b[00m ] two\n"
                                 "T [ \x1b[33mwarn\x1b[00m ] three\n"
                                 "T [ \x1b[31merror\x1b[00m ] four\n"
                                 "T [ \x1b[00m ] nine\n";
    // The expected text has a one-character "T" where the real output has an eight-character
    // clock, so six rows need 42 more bytes.
    const auto clockWidthDifference = 6 * (8 - 1);
    // Read while the terminal end is still open: on Linux, reading from the controller can fail
    // once the last terminal descriptor is closed.
    const auto output = readExactly(controller, expected.size() + clockWidthDifference);
    close(terminal);
    close(controller);

    EXPECT_EQ(maskClocks(output), expected);
}

} // namespace
