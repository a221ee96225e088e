// A handle of the running application. Cheap to copy; every operation is safe from any thread.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/window.h"

namespace shell {

namespace detail {
struct AppState;
bool manage_state(AppState& app, std::type_index type, std::shared_ptr<void> value);
void* find_state(AppState& app, std::type_index type);
}  // namespace detail

class AppHandle {
public:
    AppHandle() = default;
    explicit AppHandle(std::shared_ptr<detail::AppState> state);

    // Ends the event loop; run() then returns `code`. Where the loop no longer runs, the
    // process ends at once with that status.
    void exit(int code) const;
    // Delivers `payload` to every listener that a page registered for `event`; the page's
    // handler is called with { event, payload }. The payload's members reach the page in the
    // payload's own order.
    void emit(std::string event, nlohmann::ordered_json payload) const;
    std::optional<WindowHandle> get_window(const std::string& label) const;
    // Builds a window with its web view. Labels are unique: an existing label fails.
    std::expected<WindowHandle, std::string> build_window(WindowOptions options) const;

    // Registers a value as the managed state of its type. An already registered state of the
    // same type is kept: the new value is dropped and false returned.
    template <class T>
    bool manage(T&& value) const {
        using V = std::remove_cvref_t<T>;
        return detail::manage_state(*state_, std::type_index(typeid(V)),
                                    std::make_shared<V>(std::forward<T>(value)));
    }
    // The managed state of type T, or null. It lives as long as the application.
    template <class T>
    T* state() const {
        return static_cast<T*>(detail::find_state(*state_, std::type_index(typeid(T))));
    }

    explicit operator bool() const { return state_ != nullptr; }

private:
    std::shared_ptr<detail::AppState> state_;
};

}  // namespace shell
