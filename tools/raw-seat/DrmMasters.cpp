/*
 * Works out who is DRM master of each card from descriptors alone. A descriptor becomes a card
 * name through its path, and a device and inode pair that later shows whether the number still
 * names the same file. Both set and drop call meet first, so a descriptor may gain master just
 * before its own request is judged. A holder's entry is not removed when its descriptor closes:
 * liveHolder treats it as no holder, and the next taker overwrites it.
 */
#include "tools/raw-seat/DrmMasters.h"

#include "tools/raw-seat/DescriptorFile.h"
#include "tools/raw-seat/RealLibc.h"

#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

namespace TeskRawSeat {

std::string DrmMasters::cardOf(int descriptor) {
    const std::string path = descriptorPath(descriptor);
    const std::string directory = "/dev/dri/";
    if (path.compare(0, directory.size(), directory) != 0)
        return {};
    return path.substr(directory.size());
}

DrmMasters::Holder DrmMasters::identify(int descriptor) {
    struct stat status {};
    realFstat(descriptor, &status);
    return Holder{descriptor, status.st_dev, status.st_ino};
}

bool DrmMasters::stillOpen(const Holder& holder) {
    struct stat status {};
    // A closed number can be reused for another file, so a successful fstat is not enough; device
    // and inode must match as well.
    return realFstat(holder.descriptor, &status) == 0 && status.st_dev == holder.device &&
           status.st_ino == holder.inode;
}

bool DrmMasters::sameOpenFile(const Holder& holder, int descriptor) {
    if (holder.descriptor == descriptor)
        return true;
    const pid_t self = getpid();
    // kcmp gives 0 when both numbers share one open file, as after dup. Two separate opens of
    // card0 have the same inode but compare unequal, and a failed call also counts as different.
    return syscall(SYS_kcmp, self, self, KCMP_FILE, holder.descriptor, descriptor) == 0;
}

const DrmMasters::Holder* DrmMasters::liveHolder(const std::string& card) const {
    const auto found = holders_.find(card);
    if (found == holders_.end() || !stillOpen(found->second))
        return nullptr;
    return &found->second;
}

void DrmMasters::meet(int descriptor) {
    const std::string card = cardOf(descriptor);
    if (card.empty())
        return;
    // Closed descriptors go first, so that a number reused for another file is met as new.
    met_.erase(std::remove_if(met_.begin(), met_.end(), [](const Holder& met) { return !stillOpen(met); }),
               met_.end());
    const Holder identity = identify(descriptor);
    const bool known = std::any_of(met_.begin(), met_.end(), [&](const Holder& met) {
        return met.descriptor == descriptor && met.device == identity.device && met.inode == identity.inode;
    });
    if (known)
        return;
    met_.push_back(identity);
    // Reached only on a first meeting. A descriptor that dropped master stays in met_, so its next
    // call does not hand master back to it.
    if (!liveHolder(card) && heldElsewhere_.count(card) == 0)
        holders_[card] = identity;
}

int DrmMasters::set(int descriptor, RequestLog& log) {
    meet(descriptor);
    const std::string card = cardOf(descriptor);
    const std::string what = "drmSetMaster " + (card.empty() ? std::string("?") : card);
    int result = 0;
    const Holder* holder = card.empty() ? nullptr : liveHolder(card);
    if (card.empty()) {
        result = -ENOTTY; // not a DRM device
    } else if (holder && sameOpenFile(*holder, descriptor)) {
        // Asking again succeeds without change, also through a duplicate of the holder.
        result = 0;
    } else if (holder || heldElsewhere_.count(card) != 0) {
        result = -EBUSY;
    } else {
        holders_[card] = identify(descriptor);
    }
    log.add(what, result);
    return result;
}

int DrmMasters::drop(int descriptor, RequestLog& log) {
    meet(descriptor);
    const std::string card = cardOf(descriptor);
    const std::string what = "drmDropMaster " + (card.empty() ? std::string("?") : card);
    // A duplicate may drop master too, because holds compares open files, not numbers.
    const int result = card.empty() ? -ENOTTY : holds(descriptor) ? 0 : -EINVAL;
    if (result == 0)
        holders_.erase(card);
    log.add(what, result);
    return result;
}

bool DrmMasters::holds(int descriptor) const {
    const std::string card = cardOf(descriptor);
    const Holder* holder = card.empty() ? nullptr : liveHolder(card);
    return holder && sameOpenFile(*holder, descriptor);
}

void DrmMasters::holdElsewhere(const std::string& card) {
    heldElsewhere_.insert(card);
}

void DrmMasters::freeElsewhere(const std::string& card) {
    heldElsewhere_.erase(card);
}

std::string DrmMasters::describe() const {
    std::string text;
    for (const auto& [card, holder] : holders_) {
        if (liveHolder(card))
            text.append(text.empty() ? "" : "\n").append("master ").append(card)
                .append(" descriptor=").append(std::to_string(holder.descriptor));
    }
    for (const auto& card : heldElsewhere_)
        text.append(text.empty() ? "" : "\n").append("master ").append(card).append(" elsewhere");
    return text;
}

} // namespace TeskRawSeat
