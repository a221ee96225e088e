// Windows of the shell: what a window is built from, and a handle to a built one. Handles are
// cheap to copy and safe from any thread: off the main thread an operation is handed to the
// main thread and its result awaited; on the main thread it runs directly.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "shell/webview.h"

namespace shell {

// An address loaded as it is (https, http, ...).
struct ExternalUrl {
    std::string url;
};
// A page of the local content, by its path ("index.html" or "/index.html").
struct LocalPage {
    std::string path;
};

struct WindowOptions {
    std::string label;
    std::string title;
    double width = 800;  // inner size, logical pixels
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    bool resizable = true;
    bool decorations = true;
    // Runs in the main frame only, at document start, after the page API script.
    std::string init_script;
    std::variant<ExternalUrl, LocalPage> address = LocalPage{"index.html"};
};

enum class WindowEvent {
    focused,
    unfocused,
    close_requested,
    destroyed,
};

namespace detail {
struct WindowRecord;
}

class WindowHandle {
public:
    WindowHandle() = default;
    explicit WindowHandle(std::shared_ptr<detail::WindowRecord> record);

    std::string label() const;
    std::expected<void, std::string> show() const;
    std::expected<void, std::string> close() const;
    std::expected<void, std::string> set_focus() const;
    std::expected<void, std::string> set_fullscreen(bool on) const;
    std::expected<void, std::string> maximize() const;
    std::expected<void, std::string> unmaximize() const;
    std::expected<void, std::string> set_decorations(bool on) const;
    // Inner size in logical pixels.
    std::expected<void, std::string> set_size(double width, double height) const;
    std::expected<void, std::string> center() const;
    // Registers a listener; it runs on the main thread for every event of the window and is
    // dropped with the window.
    std::expected<void, std::string> on_event(std::function<void(WindowEvent)> listener) const;
    WebviewHandle webview() const;

    explicit operator bool() const { return record_ != nullptr; }

private:
    std::shared_ptr<detail::WindowRecord> record_;
};

}  // namespace shell
