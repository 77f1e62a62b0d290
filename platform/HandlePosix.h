#pragma once

// Open files on POSIX systems: a descriptor that closes itself, and folders opened for the flush
// of their entries.

#include <filesystem>
#include <unistd.h>
#include <utility>

namespace quorvale {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    void close() {
        if (descriptor_ >= 0)
            ::close(std::exchange(descriptor_, -1));
    }

private:
    int descriptor_;
};

// A folder opened for the flush of its entries; not open, with errno, when it cannot be.
FileDescriptor OpenFolder(const std::filesystem::path& folder);

// Flushes a folder's entries, so that a rename or a new entry in it survives a crash. It comes
// after the change, which stands by then whatever the flush meets: so a failure here, a folder not
// open among them, does not make the change a failure. What it risks is that a crash soon after
// shows the folder as it was before the change: the old file, whole, or no new folder.
void FlushEntries(const FileDescriptor& folder) noexcept;

} // namespace quorvale
