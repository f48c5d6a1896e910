#pragma once

#include <optional>

// A pipe whose ends are closed with it unless handed out. Both ends are
// close-on-exec, so no child process inherits a transfer.
class Pipe {
public:
    // Nothing when the pipe cannot be made.
    static std::optional<Pipe> open();
    ~Pipe();
    Pipe(Pipe&& other) noexcept;
    Pipe& operator=(Pipe&&) = delete;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    void closeWriteEnd();
    // The read end, no longer closed by this pipe.
    int releaseReadEnd();

private:
    Pipe(int readEnd, int writeEnd) : ends_{readEnd, writeEnd} {}
    static void closeEnd(int& end);

    int ends_[2];
};
