#pragma once

namespace Vorel {

// Owns an open file descriptor (negative when the open failed) and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor);
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool isOpen() const { return descriptor >= 0; }
    int get() const { return descriptor; }

private:
    int descriptor;
};

} // namespace Vorel
