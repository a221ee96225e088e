// The async run time: a task pool for command bodies and a pool for blocking work, both on
// GLib's GThreadPool. Safe from any thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace shell::runtime {

// Runs `task` on the task pool. A task that throws is caught and logged. When no worker
// thread can be started the process stops with one message on standard error.
void spawn(std::function<void()> task);

// Runs `job` on the blocking pool and waits for it. Fails with a text when the job threw,
// could not be queued, or was dropped unrun (the pool shut down). Call it from a task, not
// from the main thread: the job may itself wait for the main thread.
std::expected<void, std::string> run_blocking_void(std::function<void()> job);

template <class T>
std::expected<T, std::string> run_blocking(std::function<T()> job) {
    // The result lives beside the job, so a job that outlives a failed wait writes nothing
    // that has gone.
    auto result = std::make_shared<std::optional<T>>();
    auto done = run_blocking_void([result, job = std::move(job)] { result->emplace(job()); });
    if (!done) {
        return std::unexpected(std::move(done.error()));
    }
    return std::move(**result);
}

}  // namespace shell::runtime
