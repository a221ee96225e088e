// Operations of WebviewHandle.
#include "shell/gerror.h"
#include "shell/internal/app_state.h"
#include "shell/internal/main_thread_control.h"
#include "shell/main_thread.h"

namespace shell {
namespace {

std::string gone(const detail::WindowRecord& record) {
    return "the web view of window " + record.label + " is gone";
}

struct ClearJob {
    std::shared_ptr<main_thread::Pending> done;
};

void cleared(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ClearJob> job(static_cast<ClearJob*>(data));
    GError* error = nullptr;
    if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                 &error)) {
        job->done->complete({});
    } else {
        job->done->complete(
            std::unexpected("clearing website data failed: " + take_error_text(error)));
    }
}

}  // namespace

WebviewHandle::WebviewHandle(std::shared_ptr<detail::WindowRecord> record)
    : record_(std::move(record)) {}

std::string WebviewHandle::label() const {
    return record_ ? record_->label : std::string();
}

std::expected<std::string, std::string> WebviewHandle::url() const {
    if (!record_) {
        return std::unexpected(std::string("no web view"));
    }
    auto result = main_thread::invoke([this]() -> std::expected<std::string, std::string> {
        if (!record_->webview) {
            return std::unexpected(gone(*record_));
        }
        const char* uri = webkit_web_view_get_uri(record_->webview);
        if (!uri) {
            return std::unexpected(std::string("the web view has no address"));
        }
        return std::string(uri);
    });
    return result;
}

std::expected<void, std::string> WebviewHandle::navigate(std::string address) const {
    if (!record_) {
        return std::unexpected(std::string("no web view"));
    }
    auto result = main_thread::invoke([&]() -> std::expected<void, std::string> {
        if (!record_->webview) {
            return std::unexpected(gone(*record_));
        }
        webkit_web_view_load_uri(record_->webview, address.c_str());
        return {};
    });
    return result;
}

std::expected<void, std::string> WebviewHandle::clear_all_browsing_data() const {
    if (!record_) {
        return std::unexpected(std::string("no web view"));
    }
    auto done = main_thread::make_pending();
    auto started = main_thread::invoke([&]() -> std::expected<void, std::string> {
        if (!record_->webview) {
            return std::unexpected(gone(*record_));
        }
        WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(record_->webview);
        webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, cleared,
                                          new ClearJob{done});
        return {};
    });
    if (!started) {
        return std::unexpected(std::move(started.error()));
    }
    if (main_thread::is_current()) {
        // The answer arrives through the loop that this thread runs: iterate it meanwhile.
        while (!done->is_complete()) {
            g_main_context_iteration(nullptr, TRUE);
        }
    }
    return done->wait();
}

std::expected<void, std::string> WebviewHandle::with_webview(
    std::function<void(WebKitWebView*)> fn) const {
    if (!record_) {
        return std::unexpected(std::string("no web view"));
    }
    auto alive = main_thread::invoke([this] { return record_->webview != nullptr; });
    if (!alive) {
        return std::unexpected(std::move(alive.error()));
    }
    if (!*alive) {
        return std::unexpected(gone(*record_));
    }
    auto record = record_;
    if (!main_thread::post([record, fn = std::move(fn)] {
            if (record->webview) {
                fn(record->webview);
            }
        })) {
        return std::unexpected(std::string("the event loop has ended"));
    }
    return {};
}

}  // namespace shell
