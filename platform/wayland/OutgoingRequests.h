#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

struct wl_interface;

// Accounts for every request written while events are dispatched, whoever
// writes it (a role's configure answer, a cursor set on pointer enter, a
// data-offer reply, a pong). libwayland fails the connection when a request
// does not fit its output buffer and the socket takes nothing more, so each
// answer is written only where its bytes fit; one that does not is held,
// the latest per owner and kind only, and written once the socket drains.
class OutgoingRequests {
public:
    // libwayland's output buffer.
    static constexpr std::size_t bufferBytes = 4096;
    // Past this many unsent bytes the connection is flushed before writing more.
    static constexpr std::size_t flushPastBytes = 2048;

    // What an answer is about: a later answer of the same owner and kind
    // replaces a held one.
    struct Key {
        const void* owner;
        int kind;
        bool operator==(const Key&) const = default;
    };
    enum Kind { configure, cursor, offerAnswer, offerDestroy, pong };

    // Sends the connection's output buffer; false when the socket took
    // only part of it (or failed).
    explicit OutgoingRequests(std::function<bool()> flush) : flush_(std::move(flush)) {}

    // The size on the wire of one request: the header and each argument of
    // its signature, strings and arrays taking the given lengths in order
    // (a string's without its terminating zero; a new object without a
    // type comes as the name and version its signature spells).
    static std::size_t wireSize(const wl_interface& interface, uint32_t opcode,
                                std::initializer_list<std::size_t> lengths = {});

    // Writes now when bytes fit (write must write exactly that much),
    // dropping a held answer of the same key; otherwise holds it in place of
    // that one. True when written now.
    bool send(Key key, std::size_t bytes, std::function<void()> write);
    // Requests of this size were written without asking first (a frame
    // callback asked for by a configure hook).
    void wrote(std::size_t bytes) { unsent_ += bytes; }
    // Whether bytes fit now, flushing first when they would pass the flush mark.
    bool fits(std::size_t bytes);
    // The output buffer went out whole.
    void emptied() { unsent_ = 0; }
    bool holding() const { return !held_.empty(); }
    // Writes what was held, oldest first, while it fits.
    void sendHeld();
    // The owner is going: its held answers with it.
    void forget(const void* owner);
    void clear();

private:
    struct Held {
        Key key;
        std::size_t bytes;
        std::function<void()> write;
    };

    std::function<bool()> flush_;
    // Written since the output buffer was last seen empty: what it may hold.
    std::size_t unsent_ = 0;
    std::vector<Held> held_;
};
