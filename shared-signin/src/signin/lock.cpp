#include "signin/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace signin {
namespace {

constexpr auto kStaleAfter = std::chrono::seconds(20);
constexpr auto kRetryEvery = std::chrono::milliseconds(40);

LockFailure system_failure(int error) {
    return LockFailure{LockFailure::Kind::Error, std::strerror(error)};
}

enum class CreateResult { Created, Exists, Failed };

// Exclusive creation with the holder's pid as informational content.
CreateResult create_lock_file(const std::filesystem::path& path, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return error == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    }
    const std::string content = std::to_string(::getpid()) + "\n";
    // A short or failed write is of no consequence: nobody reads the content.
    [[maybe_unused]] const auto written = ::write(fd, content.data(), content.size());
    ::close(fd);
    return CreateResult::Created;
}

// Removes the lock file when it is stale. False when it is fresh, unreadable or cannot be
// removed: the caller then waits, rather than spinning on a file it cannot take over.
bool remove_stale_lock(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    const auto mtime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    if (!is_stale_lock(mtime, std::chrono::system_clock::now())) {
        return false;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

bool is_stale_lock(std::chrono::system_clock::time_point mtime,
                   std::chrono::system_clock::time_point now) {
    return now > mtime && now - mtime > kStaleAfter;
}

std::expected<DeviceLock, LockFailure> DeviceLock::acquire(const std::filesystem::path& dir,
                                                           std::chrono::nanoseconds timeout) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return std::unexpected(LockFailure{LockFailure::Kind::Error, ec.message()});
    }
    ::chmod(dir.c_str(), 0700);  // a failure here leaves the directory as it was

    auto path = dir / "device.lock";
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int error = 0;
        switch (create_lock_file(path, error)) {
            case CreateResult::Created:
                return DeviceLock(std::move(path));
            case CreateResult::Failed:
                return std::unexpected(system_failure(error));
            case CreateResult::Exists:
                break;
        }
        if (remove_stale_lock(path)) {
            continue;  // a stale or vanished lock is retried at once, without a time-out check
        }
        if (std::chrono::steady_clock::now() - start >= timeout) {
            return std::unexpected(LockFailure{LockFailure::Kind::TimedOut, {}});
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
}

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)), held_(std::exchange(other.held_, false)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

DeviceLock::~DeviceLock() {
    release();
}

void DeviceLock::release() {
    if (held_) {
        ::unlink(path_.c_str());
        held_ = false;
    }
}

}  // namespace signin
