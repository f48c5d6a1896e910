#include "app/Logger.h"

#include "app/WriteAll.h"

#include <stdio.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <sstream>
#include <utility>

std::shared_ptr<Logger> Logger::instance;

namespace {

// Terminal colour sequences of the level words.
namespace TerminalColour {
constexpr std::string_view blue = "\x1b[34m";
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view yellow = "\x1b[33m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view reset = "\x1b[00m";
} // namespace TerminalColour

struct LevelLabel {
    std::string_view colour;
    std::string_view word;
};

// Indexed by level; level 0 has blanks in place of a word and no colour.
constexpr std::array<LevelLabel, 5> levelLabels{{
    {"", "     "},
    {TerminalColour::blue, "debug"},
    {TerminalColour::green, "info"},
    {TerminalColour::yellow, "warn"},
    {TerminalColour::red, "error"},
}};

void writeLevelLabel(std::ostream& out, Logger::Level level, bool colour) {
    // Compared as unsigned so that negative levels count as unknown too.
    const auto index = static_cast<uint32_t>(level);
    if (index >= levelLabels.size()) {
        return;
    }
    if (colour) {
        out << levelLabels[index].colour;
    }
    out << levelLabels[index].word;
}

// Checked per row: standard output may be redirected while the process runs.
bool standardOutputIsTerminal() {
    return stdout && isatty(fileno(stdout)) == 1;
}

} // namespace

Logger::Logger(std::function<void()> wake)
    : wake(std::move(wake)) {}

void Logger::writeLog(const Level& level, const std::string& text) {
    {
        const std::lock_guard lock(mutex);
        rows.push_back(LogRow{level, text});
    }
    if (wake) {
        wake();
    }
}

void Logger::appendToInstance(Level level, const std::string& text) {
    // A copy keeps the logger alive for the append even if it were replaced.
    if (const auto logger = instance) {
        logger->writeLog(level, text);
    }
}

void Logger::debug(const std::string& text) {
    appendToInstance(Level::Debug, text);
}
void Logger::info(const std::string& text) {
    appendToInstance(Level::Info, text);
}
void Logger::warn(const std::string& text) {
    appendToInstance(Level::Warn, text);
}
void Logger::error(const std::string& text) {
    appendToInstance(Level::Error, text);
}

void Logger::logDebug(const std::string& text) {
    writeLog(Level::Debug, text);
}
void Logger::logInfo(const std::string& text) {
    writeLog(Level::Info, text);
}
void Logger::logWarn(const std::string& text) {
    writeLog(Level::Warn, text);
}
void Logger::logError(const std::string& text) {
    writeLog(Level::Error, text);
}

std::deque<Logger::LogRow> Logger::drainBuffer() {
    std::deque<LogRow> drained;
    const std::lock_guard lock(mutex);
    drained.swap(rows);
    return drained;
}

std::deque<Logger::LogRow> Logger::getBuffer() const {
    const std::lock_guard lock(mutex);
    return rows;
}

Logger::LogRow Logger::logPop() {
    const std::lock_guard lock(mutex);
    if (rows.empty()) {
        return {};
    }
    LogRow oldest = std::move(rows.front());
    rows.pop_front();
    return oldest;
}

std::size_t Logger::logSize() const {
    const std::lock_guard lock(mutex);
    return rows.size();
}

void writeLogRow(std::ostream& out, const Logger::LogRow& row, std::string_view time, bool colour) {
    out << time << " [ ";
    writeLevelLabel(out, row.level, colour);
    if (colour) {
        out << TerminalColour::reset;
    }
    out << " ] " << row.text << '\n';
}

std::string formatLogTime(std::time_t when) {
    std::tm local{};
    std::array<char, 100> buffer{};
    const std::size_t length = localtime_r(&when, &local)
                                   ? std::strftime(buffer.data(), buffer.size(), "%H:%M:%S", &local)
                                   : 0;
    // A row is never dropped for want of a time stamp.
    return length ? std::string(buffer.data(), length) : std::string("--:--:--");
}

void flushLogsToConsole() {
    const auto logger = Logger::instance;
    if (!logger) {
        return;
    }
    // Printing happens outside the logger's lock; rows appended meanwhile stay
    // queued for the next flush.
    const auto rows = logger->drainBuffer();
    if (rows.empty()) {
        return;
    }
    std::ostringstream text;
    for (const auto& row : rows) {
        writeLogRow(text, row, formatLogTime(std::time(nullptr)), standardOutputIsTerminal());
    }
    // Whatever the streams hold was printed earlier, so it goes first. The
    // rows go straight to the descriptor, so that a signal interrupting the
    // write loses nothing.
    std::cout.flush();
    Tesk::writeAll(STDOUT_FILENO, text.view());
}
