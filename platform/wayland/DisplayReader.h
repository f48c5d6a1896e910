#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

struct wl_display;
struct wl_event_queue;

// Reads the display socket on a thread of its own, so that the compositor
// can always write to us however long the main thread is busy: a server
// that finds a client's socket full drops the client. The events read are
// only queued; the main thread dispatches them. What is queued and not yet
// dispatched is bounded: past backlogLimitBytes of protocol data the reader
// waits for the main thread's next dispatch.
//
// The main thread reads the socket too while it waits, so that an event
// wakes the thread that dispatches it directly; whichever thread reads, the
// events land in the same queue. Neither holds a prepared read while it
// waits, so neither waits for the other to be scheduled, and the reader runs
// at a higher priority where the process may ask for it.
class DisplayReader {
public:
    // About 150,000 pointer motions with their frames: a main thread busy
    // for 7 s under a 20 kHz flood. libwayland holds each queued event in
    // about 16 times its wire size, so some 64 MiB at most.
    static constexpr std::size_t backlogLimitBytes = std::size_t{4} << 20;

    enum class Failure { none, lost, lostWhileReading };

    explicit DisplayReader(wl_display* display);
    ~DisplayReader();
    DisplayReader(const DisplayReader&) = delete;
    DisplayReader& operator=(const DisplayReader&) = delete;

    // Readable once events were queued or the connection failed since the
    // last takeReady.
    int readyDescriptor() const { return ready_; }
    void takeReady();
    Failure failure() const { return failure_.load(); }
    // What was read off the socket, by this thread or the main thread's
    // wait, and not yet dispatched, in bytes.
    std::size_t backlog() const { return backlog_.load(); }
    // No thread reads more until the next dispatch.
    bool backlogFull() const { return backlog() >= backlogLimitBytes; }
    // The main thread dispatched the queue, which held at least the bytes
    // counted when it started.
    void dispatched(std::size_t bytes);
    // Reads, on the calling thread and without waiting, what the socket
    // holds when called, up to the backlog's bound; false when the
    // connection failed.
    bool readHeld();
    // The connection is over: what the compositor sent before it closed is
    // read, and its own events dispatched (an error among them is printed
    // by libwayland and kept as the display's error), nothing else.
    void readFinalWords();

private:
    void run();
    // One wait for the socket, and a read when it holds something: false
    // when the reader is to stop.
    bool readOnce();
    bool readWaiting(int fd, int waiting);
    // One read of the socket holding `waiting` bytes, counted in the
    // backlog; false when the connection failed.
    bool readCounted(int fd, int waiting);
    void waitForDispatch();
    void fail(Failure failure);
    static void signal(int descriptor);
    static void drain(int descriptor);

    wl_display* display_;
    // Never gets an event: preparing a read on it never waits for the
    // main thread's queue to be dispatched.
    wl_event_queue* ownQueue_;
    int ready_;
    int nudge_;
    std::atomic<std::size_t> backlog_{0};
    std::atomic<Failure> failure_{Failure::none};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
