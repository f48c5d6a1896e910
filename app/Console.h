#pragma once

#include "app/ThreadedQueue.h"

#include <signal.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Reads the input descriptor line by line on a thread of its own and hands the
// lines to the main loop. It also owns the process's SIGINT handling: the
// handler only sets a flag and wakes the reader, and the reader thread turns
// that flag into a call of the terminate callable. The reader sleeps until
// input or a wake comes, never on a timer. Only one console is meant to exist
// at a time.
class Console {
public:
    using Command = std::function<void(const std::vector<std::string>&)>;

    // `terminate` answers SIGINT on the reader thread for as long as the console
    // lives; `onLine` runs on the reader thread after every queued line.
    // Throws std::runtime_error "Could not create console wake event".
    Console(std::function<void()> terminate, std::function<void()> onLine = {},
            int inputDescriptor = 0);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Stops the reader thread, waking it at once.
    void terminate();

    // The oldest queued line without waiting. An empty line is taken and dropped,
    // so the call then returns nothing even when more lines follow.
    std::optional<std::string> listenRaw();

    void command(const std::string& name, Command callable);
    // The maximal runs of characters not in `delimiters`, in order.
    static std::vector<std::string> split(std::string_view text, std::string_view delimiters);
    // Takes every queued line and runs each as a command line.
    void listen();

    // Input is read only while enabled (at first it is); the main loop
    // disables it while another owner needs the terminal.
    void setReadingEnabled(bool enabled);
    bool readingEnabled() const { return readingAllowed; }

private:
    enum class Readiness { Readable, Idle, Closed };

    void inputLoop();
    void answerInterrupt();
    // Waits for a wake, and for input when `watchInput`; Idle after a wake.
    Readiness waitForWork(bool watchInput) const;
    bool takeInput();
    void queueCompleteLines();
    void queueLine(std::string line);
    void dispatch(const std::string& line);

    std::map<std::string, Command, std::less<>> commands;
    std::thread inputThread;
    threaded::queue<std::string> lines;
    std::atomic<bool> running{true};
    std::function<void()> onLine;
    const int inputDescriptor;
    const int wakeDescriptor;
    std::atomic<bool> readingAllowed{true};
    // Text read but not yet ended by a newline; touched by the reader thread only.
    std::string pendingInput;
    struct sigaction previousInterruptAction {};
};
