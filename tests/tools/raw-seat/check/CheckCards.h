#pragma once

#include <string>
#include <vector>

// The DRM side: every card under /dev/dri scanned through libdrm (a
// descriptor that comes with master drops it at once), and master of the
// card the session keeps open.
class CheckCards {
public:
    ~CheckCards();

    // One line per connector: "connector <card> <id> <type>-<index>
    // <state> <W>x<H>mm modes=<W>x<H>@<Hz>[*],..." (* marks the preferred).
    std::vector<std::string> scan() const;
    // Opens the card read-write for good; false when it cannot.
    bool open(const std::string& path);
    int setMaster() const;
    int dropMaster() const;

private:
    int descriptor_ = -1;
};
