/*
 * Tells fake consoles from other descriptors by file type and by the path that /proc/self/fd
 * gives, reading the VT number from the file name.
 */
#include "tools/raw-seat/DescriptorFile.h"

#include "tools/raw-seat/RealLibc.h"
#include "tools/raw-seat/VirtualTerminals.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace TeskRawSeat {

std::string descriptorPath(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    std::array<char, 4096> target{};
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    // readlink() cuts a long target without an error, so a completely filled buffer counts as
    // failure.
    if (length <= 0 || static_cast<size_t>(length) >= target.size())
        return {};
    return std::string(target.data(), static_cast<size_t>(length));
}

std::optional<int> numberAfter(const std::string& name, const std::string& prefix) {
    // At least one and at most four characters may follow the prefix, which keeps the value within
    // 9999 and clear of overflow.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.size() > prefix.size() + 4)
        return std::nullopt;
    int value = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

std::optional<int> fakeConsoleNumber(int descriptor) {
    // The probing calls may set errno; restoring it hides the check from callers.
    const int savedErrno = errno;
    struct stat status {};
    const bool regular = realFstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    const std::string path = regular ? descriptorPath(descriptor) : std::string();
    errno = savedErrno;
    const std::string directory = "/dev/";
    // Also rejects descriptors that are not regular files, whose path was left empty.
    if (path.compare(0, directory.size(), directory) != 0)
        return std::nullopt;
    const auto number = numberAfter(path.substr(directory.size()), "tty");
    if (!number || *number > VirtualTerminals::count)
        return std::nullopt;
    return number;
}

} // namespace TeskRawSeat
