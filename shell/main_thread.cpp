#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <glib.h>

#include "shell/gobject_ptr.h"
#include "shell/internal/main_thread_control.h"
#include "shell/main_thread.h"

namespace shell::main_thread {
namespace {

constexpr const char* loop_ended_text = "the event loop has ended";

struct Gateway {
    std::mutex mutex;
    std::thread::id main_id;
    bool closed = false;
    std::vector<std::weak_ptr<Pending>> waits;
};

Gateway& gateway() {
    static Gateway* g = new Gateway;  // never destroyed: waits may end during exit
    return *g;
}

struct Queued {
    std::function<void()> fn;
};

gboolean run_queued(gpointer data) {
    auto* queued = static_cast<Queued*>(data);
    try {
        queued->fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shell: main-thread task failed: %s\n", e.what());
    } catch (...) {
        std::fputs("shell: main-thread task failed\n", stderr);
    }
    return G_SOURCE_REMOVE;
}

void free_queued(gpointer data) {
    delete static_cast<Queued*>(data);
}

}  // namespace

void Pending::complete(std::expected<void, std::string> result) {
    std::lock_guard lock(mutex_);
    if (!result_) {
        result_ = std::move(result);
        cv_.notify_all();
    }
}

std::expected<void, std::string> Pending::wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return result_.has_value(); });
    return *result_;
}

bool Pending::is_complete() {
    std::lock_guard lock(mutex_);
    return result_.has_value();
}

void adopt_current_thread() {
    std::lock_guard lock(gateway().mutex);
    gateway().main_id = std::this_thread::get_id();
}

bool is_current() {
    std::lock_guard lock(gateway().mutex);
    return gateway().main_id == std::this_thread::get_id();
}

void close() {
    std::vector<std::shared_ptr<Pending>> waits;
    {
        std::lock_guard lock(gateway().mutex);
        gateway().closed = true;
        for (auto& weak : gateway().waits) {
            if (auto wait = weak.lock()) {
                waits.push_back(std::move(wait));
            }
        }
        gateway().waits.clear();
    }
    for (auto& wait : waits) {
        wait->complete(std::unexpected(std::string(loop_ended_text)));
    }
}

std::shared_ptr<Pending> make_pending() {
    auto pending = std::make_shared<Pending>();
    std::lock_guard lock(gateway().mutex);
    if (gateway().closed) {
        pending->complete(std::unexpected(std::string(loop_ended_text)));
        return pending;
    }
    auto& waits = gateway().waits;
    std::erase_if(waits, [](const auto& weak) { return weak.expired(); });
    waits.push_back(pending);
    return pending;
}

bool post(std::function<void()> fn) {
    {
        std::lock_guard lock(gateway().mutex);
        if (gateway().closed) {
            return false;
        }
    }
    // An idle source of our own rather than g_main_context_invoke_full: that one runs the
    // function on the calling thread when it can acquire the context, which a worker can do
    // while the main thread is still in the set-up step, outside the loop.
    AdoptedRef<GSource> source(g_idle_source_new());
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(source.get(), run_queued, new Queued{std::move(fn)}, free_queued);
    g_source_attach(source.get(), g_main_context_default());
    return true;
}

std::expected<void, std::string> invoke_void(std::function<void()> fn) {
    if (is_current()) {
        try {
            fn();
        } catch (const std::exception& e) {
            return std::unexpected(std::string("main-thread call failed: ") + e.what());
        }
        return {};
    }
    auto pending = make_pending();
    bool queued = post([pending, fn = std::move(fn)] {
        // A wait that already failed (the loop ended first) has left; `fn` may refer to
        // its caller's frame, so it must not run any more.
        if (pending->is_complete()) {
            return;
        }
        try {
            fn();
            pending->complete({});
        } catch (const std::exception& e) {
            pending->complete(std::unexpected(std::string("main-thread call failed: ") + e.what()));
        }
    });
    if (!queued) {
        return std::unexpected(std::string(loop_ended_text));
    }
    return pending->wait();
}

}  // namespace shell::main_thread
