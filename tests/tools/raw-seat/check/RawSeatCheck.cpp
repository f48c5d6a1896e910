// A small program that goes through a raw session the way the product
// does, with the system's console requests, libdrm, libudev and libinput,
// and prints one line per thing it saw. The raw seat tests run it under
// the stand-in seat and drive it through the seat's control; it refuses
// the first VT release and allows the later ones. Standard input ending
// ends it; SIGTERM restores the console first.

#include "CheckCards.h"
#include "CheckConsole.h"
#include "CheckInput.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int masterRetryMs = 250;

// Output to a pipe is buffered in blocks; without the flush a reader waiting for a line could wait
// until the program ends.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void sayAll(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        say(line);
}

// Ties the three sides together in one poll loop. The flags below decide what the loop watches and
// whether it wakes by itself to try for master again.
class Session {
public:
    // Returns 2 when the setup fails and 0 once standard input has ended.
    int run();

private:
    bool setUp();
    void handleConsole();
    void release();
    void retryMaster();
    bool inputEnded();

    CheckConsole console_;
    CheckCards cards_;
    CheckInput input_;
    bool active_ = true;
    bool refusedOnce_ = false;
    bool masterPending_ = false;
    bool restored_ = false;
};

bool Session::setUp() {
    std::string error;
    if (!console_.setUp(error)) {
        say("vt-failed " + error);
        return false;
    }
    say("vt " + console_.path());
    sayAll(cards_.scan());
    if (!cards_.open("/dev/dri/card0")) {
        say("card-failed /dev/dri/card0");
        return false;
    }
    say("master " + std::to_string(cards_.setMaster()));
    if (!input_.setUp(error)) {
        say("input-failed " + error);
        return false;
    }
    // Reports the devices found when the seat was assigned, so their lines come before "ready".
    sayAll(input_.dispatch());
    say("ready");
    return true;
}

void Session::release() {
    if (!refusedOnce_) {
        refusedOnce_ = true;
        say("release-refused " + std::to_string(console_.releaseDisplay(0)));
        return;
    }
    // Input and master are given up before the VT is released, because the kernel may switch to
    // the next session as soon as it gets the 1.
    input_.suspend();
    say("master-dropped " + std::to_string(cards_.dropMaster()));
    active_ = false;
    // A release that comes while master is still awaited ends the retries.
    masterPending_ = false;
    say("released " + std::to_string(console_.releaseDisplay(1)));
}

void Session::retryMaster() {
    // On failure masterPending_ stays set, so the poll times out after 250 ms and tries again.
    // Input resumes only once master is back.
    if (cards_.setMaster() != 0) {
        say("master-busy");
        return;
    }
    masterPending_ = false;
    active_ = true;
    say("resumed " + std::to_string(input_.resume()));
    sayAll(input_.dispatch());
    say("acquired");
}

void Session::handleConsole() {
    const auto requests = console_.take();
    // Quit wins over a release or acquire taken in the same call. The process itself stays until
    // standard input ends.
    if (requests.quit) {
        console_.restore();
        restored_ = true;
        say("restored");
        return;
    }
    if (requests.release)
        release();
    if (requests.acquire) {
        say("acquire " + std::to_string(console_.releaseDisplay(VT_ACKACQ)));
        masterPending_ = true;
        retryMaster();
    }
}

bool Session::inputEnded() {
    char buffer[256];
    // End of input and a read error both count as the end; whatever else is read is discarded.
    return read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

int Session::run() {
    if (!setUp())
        return 2;
    for (;;) {
        // The positions are fixed: 0 standard input, 1 console signals, 2 hot-plug, 3 input
        // devices, the last only while active.
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
        if (!restored_) {
            watched.push_back({console_.signalDescriptor(), POLLIN, 0});
            watched.push_back({input_.monitorDescriptor(), POLLIN, 0});
            if (active_)
                watched.push_back({input_.inputDescriptor(), POLLIN, 0});
        }
        const int ready = poll(watched.data(), watched.size(), masterPending_ ? masterRetryMs : -1);
        // A console signal interrupts poll, but its byte is in the pipe by then, so the next round
        // sees it.
        if (ready < 0)
            continue;
        if ((watched[0].revents & (POLLIN | POLLHUP)) != 0 && inputEnded())
            return 0;
        if (restored_)
            continue;
        if (watched[1].revents != 0)
            handleConsole();
        if (ready == 0 && masterPending_)
            retryMaster();
        if (watched[2].revents != 0) {
            for (const auto& line : input_.hotplugs()) {
                say(line);
                sayAll(cards_.scan());
            }
        }
        // active_ may have become true in this round, after the list was built without the fourth
        // entry; the size check keeps the index in range.
        if (active_ && watched.size() > 3 && watched[3].revents != 0)
            sayAll(input_.dispatch());
    }
}

} // namespace

int main() {
    Session session;
    return session.run();
}
