#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <glib.h>

#include "shell/gerror.h"
#include "shell/internal/main_thread_control.h"
#include "shell/runtime.h"

namespace shell::runtime {
namespace {

// One job of the blocking pool. A job that is dropped unrun (its pool freed, or its waiter
// gone) still completes its wait, with a failure.
struct BlockingJob {
    std::function<void()> fn;
    std::shared_ptr<main_thread::Pending> done;
    std::shared_ptr<std::atomic<bool>> abandoned;
    bool ran = false;
    ~BlockingJob() {
        if (!ran) {
            done->complete(std::unexpected(std::string("blocking task was cancelled")));
        }
    }
};

void run_task(gpointer data, gpointer) {
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    try {
        (*task)();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shell: task failed: %s\n", e.what());
    } catch (...) {
        std::fputs("shell: task failed\n", stderr);
    }
}

void run_job(gpointer data, gpointer) {
    std::unique_ptr<BlockingJob> job(static_cast<BlockingJob*>(data));
    if (job->abandoned->load()) {
        return;
    }
    job->ran = true;
    try {
        job->fn();
        job->done->complete({});
    } catch (const std::exception& e) {
        job->done->complete(std::unexpected(std::string("blocking task failed: ") + e.what()));
    } catch (...) {
        job->done->complete(std::unexpected(std::string("blocking task failed")));
    }
}

[[noreturn]] void stop_process(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

GThreadPool* make_pool(GFunc fn, int max_threads) {
    GError* error = nullptr;
    GThreadPool* pool = g_thread_pool_new(fn, nullptr, max_threads, FALSE, &error);
    if (!pool) {
        stop_process("failed to spawn thread: " + take_error_text(error));
    }
    return pool;
}

// Both pools live for the whole process; they are never freed, so queued work is never
// dropped by a shutdown while a waiter still needs it.
GThreadPool* task_pool() {
    static GThreadPool* pool =
        make_pool(run_task, static_cast<int>(std::max(4u, std::thread::hardware_concurrency())));
    return pool;
}

GThreadPool* blocking_pool() {
    static GThreadPool* pool = make_pool(run_job, 64);
    return pool;
}

}  // namespace

void spawn(std::function<void()> task) {
    GError* error = nullptr;
    if (!g_thread_pool_push(task_pool(), new std::function<void()>(std::move(task)), &error)) {
        stop_process("failed to spawn thread: " + take_error_text(error));
    }
}

std::expected<void, std::string> run_blocking_void(std::function<void()> job) {
    auto done = std::make_shared<main_thread::Pending>();
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    auto* queued = new BlockingJob{std::move(job), done, abandoned};
    GError* error = nullptr;
    if (!g_thread_pool_push(blocking_pool(), queued, &error)) {
        // The job stays queued in the pool; make sure it never runs for a waiter that left.
        abandoned->store(true);
        return std::unexpected("blocking task could not start: " + take_error_text(error));
    }
    return done->wait();
}

}  // namespace shell::runtime
