// device.lock: the one exclusion between the platform's desktop apps (and between threads of
// one process) around every change of the shared record. The file's existence is the lock; a
// file whose modification time is more than 20 s old is stale and may be taken over.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>

namespace signin {

struct LockFailure {
    enum class Kind { TimedOut, Error };
    Kind kind;
    std::string text;  // the system's error text, for Kind::Error
};

// True when a lock file last modified at `mtime` is stale at wall-clock time `now`: strictly
// more than 20 s old. A modification time in the future is never stale.
bool is_stale_lock(std::chrono::system_clock::time_point mtime,
                   std::chrono::system_clock::time_point now);

// A held device lock; the destructor releases it, so every path that took it gives it back.
class DeviceLock {
public:
    // Creates `dir` (0700), then creates `dir`/device.lock exclusively, retrying every 40 ms on
    // the monotonic clock until `timeout` has passed. A time-out of 0 tries once.
    static std::expected<DeviceLock, LockFailure> acquire(const std::filesystem::path& dir,
                                                          std::chrono::nanoseconds timeout);

    DeviceLock(DeviceLock&& other) noexcept;
    DeviceLock& operator=(DeviceLock&& other) noexcept;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    ~DeviceLock();

    // Removes the lock file if held (a failure is ignored); later calls do nothing.
    void release();

    const std::filesystem::path& path() const { return path_; }
    bool held() const { return held_; }

private:
    explicit DeviceLock(std::filesystem::path path) : path_(std::move(path)), held_(true) {}

    std::filesystem::path path_;
    bool held_;
};

}  // namespace signin
