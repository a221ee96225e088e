// An open file descriptor that closes itself, and writing a whole buffer to one.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

namespace app {

// Closes the descriptor when it goes; a negative value holds nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const { return fd_; }

private:
    int fd_;
};

// Writes all of `bytes`, retrying interrupted writes. Fails with the errno of the write that
// failed; what was written before it stays written.
std::expected<void, int> write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace app
