// A handle of a window's web view. Cheap to copy; every operation is safe from any thread:
// off the main thread it is handed to the main thread and its result awaited.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace shell {

namespace detail {
struct WindowRecord;
}

class WebviewHandle {
public:
    WebviewHandle() = default;
    explicit WebviewHandle(std::shared_ptr<detail::WindowRecord> record);

    // The web view's label (the label of its window).
    std::string label() const;
    // The current address; fails when the web view is gone or shows nothing yet.
    std::expected<std::string, std::string> url() const;
    std::expected<void, std::string> navigate(std::string address) const;
    // Removes all website data of the run's web context (cookies, storage, caches) and waits
    // until that is done.
    std::expected<void, std::string> clear_all_browsing_data() const;
    // Queues `fn` to run later on the main thread with the web view, for its settings and
    // signals; fails when the web view is already gone. `fn` does not run if the web view
    // goes before the queue reaches it.
    std::expected<void, std::string> with_webview(std::function<void(WebKitWebView*)> fn) const;

    explicit operator bool() const { return record_ != nullptr; }

private:
    std::shared_ptr<detail::WindowRecord> record_;
};

}  // namespace shell
