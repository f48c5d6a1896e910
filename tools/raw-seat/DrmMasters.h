#pragma once

#include "tools/raw-seat/RequestLog.h"

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace TeskRawSeat {

// DRM master of the fake cards: held by one open file per card (the
// descriptor that took it and its duplicates, which share the open file), or
// by another client that the control says holds it. Master ends when the
// descriptor that took it is closed, even while duplicates remain. Guarded
// by the seat's lock.
class DrmMasters {
public:
    // Every libdrm call on a descriptor meets it first. As the kernel makes
    // the first opener of a card without master its master, a descriptor met
    // for the first time while its card has none becomes master (the
    // stand-in does not see the open itself).
    void meet(int descriptor);

    // As drmSetMaster, drmDropMaster and drmIsMaster answer: 0 or a negated
    // errno value; 1 or 0. Set and drop are logged.
    int set(int descriptor, RequestLog& log);
    int drop(int descriptor, RequestLog& log);
    bool holds(int descriptor) const;

    // Another client takes or gives back master of the card named "cardN".
    void holdElsewhere(const std::string& card);
    void freeElsewhere(const std::string& card);
    std::string describe() const;

private:
    struct Holder {
        int descriptor = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // The card of the descriptor's file, or empty for anything else.
    static std::string cardOf(int descriptor);
    static Holder identify(int descriptor);
    static bool stillOpen(const Holder& holder);
    // Whether the descriptor is the holder's or a duplicate of it.
    static bool sameOpenFile(const Holder& holder, int descriptor);
    // The holder of the card when that descriptor still names its file.
    const Holder* liveHolder(const std::string& card) const;

    std::map<std::string, Holder> holders_;
    std::set<std::string> heldElsewhere_;
    std::vector<Holder> met_; // descriptors met so far that still name their file
};

} // namespace TeskRawSeat
