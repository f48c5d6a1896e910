#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Process-wide queue of log rows: any thread appends, the main thread prints.
class Logger {
public:
    enum class Level : int32_t { None = 0, Debug = 1, Info = 2, Warn = 3, Error = 4 };

    struct LogRow {
        Level level = Level::None;
        std::string text;
    };

    // Installed once by main; the static operations drop rows while it is empty.
    static std::shared_ptr<Logger> instance;

    // The wake callable runs on the appending thread after every append.
    explicit Logger(std::function<void()> wake);

    void writeLog(const Level& level, const std::string& text);

    static void debug(const std::string& text);
    static void info(const std::string& text);
    static void warn(const std::string& text);
    static void error(const std::string& text);

    void logDebug(const std::string& text);
    void logInfo(const std::string& text);
    void logWarn(const std::string& text);
    void logError(const std::string& text);

    // Takes every queued row at once; later appends wait for the next drain.
    std::deque<LogRow> drainBuffer();
    std::deque<LogRow> getBuffer() const;
    // The oldest row, or a level-0 row with empty text when nothing is queued.
    LogRow logPop();
    std::size_t logSize() const;

private:
    static void appendToInstance(Level level, const std::string& text);

    std::deque<LogRow> rows;
    mutable std::mutex mutex;
    std::function<void()> wake;
};

// Prints and removes every row queued in the installed logger. Safe to call at
// any time on the main thread, repeatedly, also once the other threads ended.
void flushLogsToConsole();

// One printed row: time, bracketed level word (coloured when asked) and text.
void writeLogRow(std::ostream& out, const Logger::LogRow& row, std::string_view time, bool colour);

// The local time of day as "%H:%M:%S"; "--:--:--" when it cannot be formatted.
std::string formatLogTime(std::time_t when);
