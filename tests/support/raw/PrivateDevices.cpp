/*
 * Replaces /dev, for this process and its later children, with a tmpfs of plain files in which
 * tests can create and remove device nodes by name. enterPrivateDevices must come first: it
 * detaches the mounts, fills a staging directory and moves it into place. The functions that
 * change files then check for the fake console before they touch anything, so they throw when the
 * real /dev is still there.
 */
#include "tests/support/raw/PrivateDevices.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace TeskTest {
namespace {

// Set only once the move has succeeded; later calls then skip the setup and just repeat the check.
bool entered = false;

// Reads errno, so call it directly after the system call that failed.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("private /dev: " + what + ": " + std::strerror(errno));
}

void writeIdMap(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    // The stream buffers the text, so the kernel's refusal of a mapping shows only at the flush.
    if (!file.flush())
        fail(std::string("cannot write ") + path);
}

// A mount namespace of our own; without the right to make one, in a user
// namespace mapping this user to itself.
void unshareMounts() {
    if (unshare(CLONE_NEWNS) == 0)
        return;
    // Read before unshare: in a new user namespace without mappings, getuid and getgid return the
    // overflow id.
    const auto uid = std::to_string(getuid());
    const auto gid = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        fail("unshare");
    // The kernel lets an unprivileged process write gid_map only after setgroups is denied. Each
    // map line covers one id: user 1000 gives "1000 1000 1".
    writeIdMap("/proc/self/setgroups", "deny");
    writeIdMap("/proc/self/uid_map", uid + " " + uid + " 1\n");
    writeIdMap("/proc/self/gid_map", gid + " " + gid + " 1\n");
}

void mountOrFail(const char* source, const std::string& target, const char* type,
                 unsigned long flags) {
    if (mount(source, target.c_str(), type, flags, nullptr) != 0)
        fail("mount " + target);
}

void createFile(const std::string& path) {
    const int descriptor = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail("create " + path);
    close(descriptor);
}

void populate(const std::string& root) {
    for (const char* node : {"null", "zero", "urandom"}) {
        // A bind mount needs an existing target, and for a device node that is a plain file.
        createFile(root + "/" + node);
        mountOrFail((std::string("/dev/") + node).c_str(), root + "/" + node, nullptr, MS_BIND);
    }
    for (const char* folder : {"shm", "dri", "input"}) {
        if (mkdir((root + "/" + folder).c_str(), 0755) != 0)
            fail(std::string("mkdir ") + folder);
    }
    mountOrFail("tmpfs", root + "/shm", "tmpfs", MS_NOSUID | MS_NODEV);
    for (int number = 0; number <= 12; ++number)
        createFile(root + "/tty" + std::to_string(number));
    for (const auto& [name, target] : {std::pair{"fd", "/proc/self/fd"}, std::pair{"stdin", "/proc/self/fd/0"},
                                       std::pair{"stdout", "/proc/self/fd/1"},
                                       std::pair{"stderr", "/proc/self/fd/2"}}) {
        if (symlink(target, (root + "/" + name).c_str()) != 0)
            fail(std::string("symlink ") + name);
    }
}

} // namespace

// A real /dev/tty0 is a character device, while createFile leaves a regular file, so the file type
// tells them apart.
void requireFakeConsoles() {
    struct stat status {};
    if (stat("/dev/tty0", &status) != 0 || !S_ISREG(status.st_mode))
        throw std::runtime_error("private /dev: /dev/tty0 is not a fake console; refusing to run");
}

void enterPrivateDevices() {
    if (!entered) {
        unshareMounts();
        // Must precede the other mounts: with shared propagation they would also appear in the
        // parent namespace.
        mountOrFail(nullptr, "/", nullptr, MS_REC | MS_PRIVATE);
        // Built aside, then moved over /dev, so that the real nodes are
        // still there to bind while it is filled.
        char staging[] = "/tmp/tesk-raw-dev.XXXXXX";
        if (!mkdtemp(staging))
            fail("mkdtemp");
        mountOrFail("tmpfs", staging, "tmpfs", MS_NOSUID);
        populate(staging);
        mountOrFail(staging, "/dev", nullptr, MS_MOVE);
        // The mount has moved away, so the directory beneath is empty and can be removed.
        rmdir(staging);
        entered = true;
    }
    requireFakeConsoles();
}

void writeDeviceFile(const std::string& relativePath, const std::string& text) {
    requireFakeConsoles();
    std::ofstream file("/dev/" + relativePath, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush())
        throw std::runtime_error("cannot write /dev/" + relativePath);
}

void removeDeviceFile(const std::string& relativePath) {
    requireFakeConsoles();
    std::filesystem::remove_all("/dev/" + relativePath);
}

// A directory in the device's place makes opening it for writing fail, even for root.
void makeUnopenableDevice(const std::string& relativePath) {
    requireFakeConsoles();
    std::filesystem::create_directory("/dev/" + relativePath);
}

} // namespace TeskTest
