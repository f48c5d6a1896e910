/*
 * Runs a child program with its standard input read from one in-memory file and both output
 * streams written to another, so neither side can stall on a full pipe. The constructor fills and
 * rewinds the input before spawning. Polling, waiting and destruction all go through reap(), which
 * sets pid_ to -1 once the child is gone, and the files stay open until destruction so output can
 * be read at any stage.
 */
#include "InjectProcess.h"

#include "app/WriteAll.h"
#include "tests/support/wayland/ChildProcess.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace TeskTest {

namespace {

int memoryFile(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "memfd_create");
    return fd;
}

} // namespace

InjectProcess::InjectProcess(const std::vector<std::string>& arguments, const std::string& input) {
    try {
        inputFd_ = memoryFile("tesk-inject-input");
        outputFd_ = memoryFile("tesk-inject-output");
        start(arguments, input);
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the files must be
        // closed here.
        closeFiles();
        throw;
    }
}

void InjectProcess::start(const std::vector<std::string>& arguments, const std::string& input) {
    if (!Tesk::writeAll(inputFd_, input))
        throw std::system_error(errno, std::generic_category(), "cannot write the input");
    // The child shares this file offset, which writing left at the end; without the rewind it
    // would read end of file at once.
    lseek(inputFd_, 0, SEEK_SET);
    std::vector<char*> argv = {const_cast<char*>(TESK_INJECT_EXECUTABLE)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd_, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd_, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd_, STDERR_FILENO);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = -1;
        throw std::system_error(error, std::generic_category(), "cannot start tesk-inject");
    }
}

InjectProcess::~InjectProcess() {
    // The guard matters: kill() with a pid of -1 would signal every process the user may signal.
    if (pid_ > 0)
        kill(pid_, SIGKILL);
    reap(0);
    closeFiles();
}

void InjectProcess::closeFiles() {
    for (int fd : {inputFd_, outputFd_}) {
        if (fd >= 0)
            close(fd);
    }
}

bool InjectProcess::exited() {
    reap(WNOHANG);
    return pid_ < 0;
}

void InjectProcess::wait() {
    reap(0);
}

void InjectProcess::reap(int options) {
    if (pid_ >= 0 && reapChild(pid_, options, status_))
        pid_ = -1;
}

std::string InjectProcess::output() const {
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
        // pread leaves the offset alone. The child writes through the same open file, so a plain
        // read would move the place its next output lands.
        const ssize_t got = pread(outputFd_, buffer, sizeof buffer, offset);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
}

} // namespace TeskTest
