#pragma once

#include <string>

namespace TeskTest {

// The private /dev of raw tests. enterPrivateDevices() moves the calling
// process (before it starts threads) into a mount namespace of its own,
// with recursive private propagation, and mounts over /dev a tmpfs holding
// null, zero and urandom (bound from the real ones), a tmpfs shm, regular
// files tty0 to tty12 standing for consoles, and empty dri and input
// folders. It throws std::runtime_error when that cannot be done, and
// whenever /dev/tty0 is still a character device afterwards, so that
// nothing reaches a real console. Later calls only check.
void enterPrivateDevices();

// Throws std::runtime_error unless /dev/tty0 is a regular file.
void requireFakeConsoles();

// Writes a fake device's description: "dri/card0", "input/event3".
void writeDeviceFile(const std::string& relativePath, const std::string& text);
void removeDeviceFile(const std::string& relativePath);
// A device whose node cannot be opened (a folder in its place).
void makeUnopenableDevice(const std::string& relativePath);

} // namespace TeskTest
