/*
 * Runs a timer thread that ends quietly if the object is destroyed within the limit and otherwise
 * has gdb print the stacks. The destructor sets done_ under the mutex, notifies and joins, so it
 * also waits for a dump in progress.
 */
#include "StackWatch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// gdb attaches, prints every thread's backtrace to standard error and lets
// the process go on.
void dumpStacks(pid_t pid) {
    const std::string target = std::to_string(pid);
    std::vector<const char*> argv{
        "gdb", "-batch", "-nx", "-p", target.c_str(), "-ex", "thread apply all bt", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends gdb's standard output to standard error, keeping the backtraces out of figures printed
    // on standard output.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t gdb = -1;
    const int failed = posix_spawnp(&gdb, "gdb", &actions, nullptr,
                                    const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "no stacks: gdb could not be started\n");
        return;
    }
    int status = 0;
    while (waitpid(gdb, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

// The thread starts in the initializer list; thread_ is declared last so that the mutex, condition
// and flag it uses already exist.
StackWatch::StackWatch(pid_t pid, std::string step, std::chrono::seconds limit)
    : pid_(pid)
    , step_(std::move(step))
    , thread_([this, limit] { watch(limit); }) {}

StackWatch::~StackWatch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    ended_.notify_one();
    thread_.join();
}

void StackWatch::watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping too, so a notification sent before the wait began
    // is not lost.
    if (ended_.wait_for(lock, limit, [this] { return done_; })) {
        return;
    }
    std::fprintf(stderr, "%s of process %d has taken more than %lld s; its threads:\n",
                 step_.c_str(), static_cast<int>(pid_), static_cast<long long>(limit.count()));
    std::fflush(stderr);
    dumpStacks(pid_);
}
