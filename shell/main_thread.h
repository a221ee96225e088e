// The one gateway to the GTK main thread. Every GTK and WebKit call of the shell goes through
// it when it may start on another thread. All functions here are safe from any thread.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace shell::main_thread {

// True on the thread that runs the shell's event loop (the thread that called shell::run).
bool is_current();

// Queues `fn` to run on the main thread from an idle source that owns it. Always queued,
// also when called on the main thread. Returns false (and drops `fn` unrun) once the event
// loop has ended.
bool post(std::function<void()> fn);

// Runs `fn` on the main thread and returns its result: directly when already there,
// otherwise queued and awaited. Fails with a text when the event loop has ended (or ends
// before `fn` ran), never blocks forever.
std::expected<void, std::string> invoke_void(std::function<void()> fn);

namespace detail {
template <class R>
struct InvokeResult {
    using type = std::expected<R, std::string>;
};
// A function that itself may fail gives its own result: the gateway's failure joins its errors.
template <class T>
struct InvokeResult<std::expected<T, std::string>> {
    using type = std::expected<T, std::string>;
};
}  // namespace detail

// Runs `fn` on the main thread and gives its result (see invoke_void). When `fn` answers a
// std::expected<T, std::string> of its own, that is the result, with the gateway's failure as
// one more error.
template <class F>
auto invoke(F&& fn) -> typename detail::InvokeResult<std::invoke_result_t<F&>>::type {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        return invoke_void(std::function<void()>(std::forward<F>(fn)));
    } else {
        std::optional<R> result;
        auto done = invoke_void([&result, &fn] { result.emplace(fn()); });
        if (!done) {
            return std::unexpected(std::move(done.error()));
        }
        return std::move(*result);
    }
}

}  // namespace shell::main_thread
