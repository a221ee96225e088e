// The parts of the main-thread gateway that only the shell itself uses: adopting the thread
// that runs the loop, closing the gateway when the loop has ended, and results that a waiter
// off the main thread awaits.
#pragma once

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace shell::main_thread {

// Marks the calling thread as the main thread.
void adopt_current_thread();

// The loop has ended: later posts are refused and every pending wait fails.
void close();

// A result that some main-thread work completes and another thread waits for. A wait fails
// instead of blocking forever when the gateway closes first.
class Pending {
public:
    // The first completion counts.
    void complete(std::expected<void, std::string> result);
    std::expected<void, std::string> wait();
    bool is_complete();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<std::expected<void, std::string>> result_;
};
std::shared_ptr<Pending> make_pending();

}  // namespace shell::main_thread
