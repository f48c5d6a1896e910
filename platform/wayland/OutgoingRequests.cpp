/*
 * Keeps a count of the bytes that may still sit in the connection's output buffer and decides by
 * it whether a request is written or held. wireSize() gives a request's size, send() asks fits()
 * and then writes or holds, and sendHeld() drains the held ones through the same check. The count
 * falls only after a successful flush, emptied() or clear().
 */
#include "platform/wayland/OutgoingRequests.h"

#include <wayland-util.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t headerBytes = 8;
constexpr std::size_t wordBytes = 4;

// A length-prefixed string (with its zero) or array, padded to whole words.
std::size_t counted(std::size_t bytes) {
    // The length word comes first, then the data rounded up: 5 bytes take 4 + 8 = 12, and 0 bytes
    // take 4.
    return wordBytes + (bytes + wordBytes - 1) / wordBytes * wordBytes;
}

} // namespace

std::size_t OutgoingRequests::wireSize(const wl_interface& interface, uint32_t opcode,
                                       std::initializer_list<std::size_t> lengths) {
    const wl_message& message = interface.methods[opcode];
    const std::size_t* length = lengths.begin();
    const auto nextLength = [&]() { return length != lengths.end() ? *length++ : 0; };
    std::size_t bytes = headerBytes;
    for (const char* sign = message.signature; *sign != '\0'; ++sign) {
        // Digits give the version that introduced the message and '?' marks a nullable argument;
        // neither is sent.
        if (std::isdigit(static_cast<unsigned char>(*sign)) != 0 || *sign == '?') {
            continue;
        }
        switch (*sign) {
        case 's':
            bytes += counted(nextLength() + 1);
            break;
        case 'a':
            bytes += counted(nextLength());
            break;
        case 'h':
            // A descriptor travels beside the data.
            break;
        default:
            bytes += wordBytes;
            break;
        }
    }
    return bytes;
}

bool OutgoingRequests::fits(std::size_t bytes) {
    // A failed flush leaves the count alone: 2000 unsent and 100 more ask for a flush, and still
    // fit under 4096 if it fails.
    if (unsent_ + bytes > flushPastBytes && flush_()) {
        unsent_ = 0;
    }
    return unsent_ + bytes <= bufferBytes;
}

bool OutgoingRequests::send(Key key, std::size_t bytes, std::function<void()> write) {
    const auto same = std::find_if(held_.begin(), held_.end(),
                                   [&key](const Held& held) { return held.key == key; });
    if (!fits(bytes)) {
        if (same != held_.end()) {
            // Replaced where it stands, so the newer answer keeps the older one's place in the
            // queue.
            same->bytes = bytes;
            same->write = std::move(write);
        } else {
            held_.push_back({key, bytes, std::move(write)});
        }
        return false;
    }
    if (same != held_.end()) {
        held_.erase(same);
    }
    unsent_ += bytes;
    write();
    return true;
}

void OutgoingRequests::sendHeld() {
    while (!held_.empty() && fits(held_.front().bytes)) {
        // Taken out of the list before it is written, so a write that itself reaches held_ cannot
        // invalidate it.
        Held next = std::move(held_.front());
        held_.erase(held_.begin());
        unsent_ += next.bytes;
        next.write();
    }
}

void OutgoingRequests::forget(const void* owner) {
    std::erase_if(held_, [owner](const Held& held) { return held.key.owner == owner; });
}

void OutgoingRequests::clear() {
    held_.clear();
    unsent_ = 0;
}
