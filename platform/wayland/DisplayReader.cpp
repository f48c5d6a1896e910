#include "platform/wayland/DisplayReader.h"

#include <wayland-client.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

// libwayland reads at most its input buffer's worth per read.
constexpr std::size_t largestRead = 4096;
constexpr int readerNice = -10;

int unread(int fd) {
    int bytes = 0;
    return ioctl(fd, FIONREAD, &bytes) < 0 ? 0 : bytes;
}

// As large a receive buffer as the system gives, so that a burst the
// compositor writes while both threads are busy waits in the socket: above
// the system's limit where the process may (SO_RCVBUFFORCE), else up to it.
// Linux charges what a Unix stream socket holds to the sender's buffer,
// which a client cannot raise, so there this helps only where the
// receiver's buffer counts as well.
void raiseReceiveBuffer(int fd) {
    constexpr int wanted = 8 << 20;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    }
}

} // namespace

DisplayReader::DisplayReader(wl_display* display)
    : display_(display),
      ownQueue_(wl_display_create_queue(display)),
      ready_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      nudge_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      thread_([this] { run(); }) {
    raiseReceiveBuffer(wl_display_get_fd(display));
}

DisplayReader::~DisplayReader() {
    stopping_ = true;
    signal(nudge_);
    thread_.join();
    wl_event_queue_destroy(ownQueue_);
    close(nudge_);
    close(ready_);
}

void DisplayReader::takeReady() {
    drain(ready_);
}

void DisplayReader::dispatched(std::size_t bytes) {
    if (backlog_.fetch_sub(bytes) >= backlogLimitBytes) {
        signal(nudge_);
    }
}

bool DisplayReader::readHeld() {
    const int fd = wl_display_get_fd(display_);
    // Each read takes at most largestRead; what comes meanwhile is the next wait's.
    for (long left = unread(fd); left > 0 && !backlogFull(); left -= static_cast<long>(largestRead)) {
        if (!readCounted(fd, static_cast<int>(left))) {
            return false;
        }
    }
    return true;
}

bool DisplayReader::readCounted(int fd, int waiting) {
    if (wl_display_prepare_read_queue(display_, ownQueue_) != 0) {
        return true;
    }
    if (wl_display_read_events(display_) < 0) {
        return false;
    }
    // With another thread's read prepared too, the read may have been
    // that thread's: then nothing left the socket here.
    if (unread(fd) < waiting) {
        backlog_ += std::min(static_cast<std::size_t>(waiting), largestRead);
    }
    return true;
}

// The private queue never gets an event, but dispatching it dispatches
// the display's own events first.
void DisplayReader::readFinalWords() {
    readHeld();
    wl_display_dispatch_queue_pending(display_, ownQueue_);
}

void DisplayReader::run() {
    pthread_setname_np(pthread_self(), "wl-reader");
    // It does little, but a compositor drops us if it waits too long: on a
    // busy machine it goes first, where the process may ask for that.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), readerNice);
    while (!stopping_) {
        if (backlogFull()) {
            waitForDispatch();
        } else if (!readOnce()) {
            return;
        }
    }
}

bool DisplayReader::readOnce() {
    const int fd = wl_display_get_fd(display_);
    pollfd fds[2] = {{fd, POLLIN, 0}, {nudge_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) {
            return true;
        }
        fail(Failure::lost);
        return false;
    }
    if ((fds[1].revents & POLLIN) != 0) {
        drain(nudge_);
    }
    const int waiting = (fds[0].revents & POLLIN) != 0 ? unread(fd) : 0;
    if (waiting > 0) {
        return readWaiting(fd, waiting);
    }
    // Nothing left to read on a closed or broken socket: the connection is over.
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        fail(Failure::lost);
        return false;
    }
    return true;
}

// The read is prepared only once there is something to read, never held
// through the wait: the main thread reads the socket itself while it idles,
// and its read would else wait for this thread to wake as well.
bool DisplayReader::readWaiting(int fd, int waiting) {
    if (!readCounted(fd, waiting)) {
        fail(Failure::lostWhileReading);
        return false;
    }
    signal(ready_);
    return true;
}

void DisplayReader::waitForDispatch() {
    pollfd nudge{nudge_, POLLIN, 0};
    if (poll(&nudge, 1, -1) > 0) {
        drain(nudge_);
    }
}

void DisplayReader::fail(Failure failure) {
    failure_ = failure;
    signal(ready_);
}

void DisplayReader::signal(int descriptor) {
    const uint64_t one = 1;
    // A full counter already says the same.
    [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
}

void DisplayReader::drain(int descriptor) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(descriptor, &count, sizeof count);
}
