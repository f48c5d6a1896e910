#pragma once

#include <linux/vt.h>

#include <string>

// The console side of a raw session, done as the kernel expects of a
// VT_PROCESS client: the active VT taken over, release and acquire
// signals turned into bytes on a pipe, the saved modes restored at the end.
class CheckConsole {
public:
    ~CheckConsole();

    // False with the reason in `error`.
    bool setUp(std::string& error);
    void restore();

    int signalDescriptor() const { return pipeRead_; }
    // Drains the pipe; which requests arrived since the last call.
    struct Requests {
        bool release = false;
        bool acquire = false;
        bool quit = false;
    };
    Requests take();
    // VT_RELDISP with 0 (refuse), 1 (allow) or VT_ACKACQ.
    int releaseDisplay(unsigned long value) const;
    const std::string& path() const { return path_; }

private:
    bool saveModes(std::string& error);
    bool takeOver(std::string& error);

    std::string path_;
    int tty_ = -1;
    int pipeRead_ = -1;
    int pipeWrite_ = -1;
    bool setUp_ = false;
    vt_mode savedMode_{};
    int savedDisplay_ = 0;
    int savedKeyboard_ = 1;
};
