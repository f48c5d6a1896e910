#include "platform/wayland/PipeWriter.h"

#include "app/WriteAll.h"
#include "platform/wayland/WaylandDebug.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string_view>

void PipeWriter::send(int fd, std::vector<uint8_t> bytes, Finished finished, TransferClock clock,
                      const DetachedThread::Start& start, WriterSlots& slots) {
    WriterSlots::Slot slot = slots.take();
    if (!slot) {
        waylandDebug() << "[wayland] Transfer refused: " << slots.capacity()
                       << " writers are already running\n";
    }
    const bool started =
        slot && start([fd, bytes = std::move(bytes), finished, clock, slot = std::move(slot)]() mutable {
            const bool written = write(fd, bytes, clock);
            // Free before the news, so that the next request finds it.
            slot.reset();
            if (finished) {
                finished(written);
            }
        });
    if (!started) {
        close(fd);
        if (finished) {
            finished(false);
        }
    }
}

bool PipeWriter::write(int fd, const std::vector<uint8_t>& bytes, const TransferClock& clock) {
    // A reader that went away must fail the write, not end the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // Non-blocking, so that a full pipe is waited for with a limit.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto deadline = clock() + timeLimit;
    const auto remainingMs = [&clock, deadline] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock()).count());
    };
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool written = Tesk::writeAll(fd, text, ::write, remainingMs);
    close(fd);
    return written;
}
