/*
 * Compares the stored sign-out marker with the last value this process has handled and, on a newer
 * one, clears the web view's browsing data and loads the panel address. The same check runs from
 * two places, a detached thread and the main window's focus event, which share the atomic
 * last_signed_out_at. The result matters to the thread alone: false ends its loop, while the focus
 * listener drops it.
 */
#include "signin/signout_watcher.h"

#include <pthread.h>

#include <chrono>
#include <memory>
#include <thread>

#include "shell/url/url.h"
#include "signin/dir.h"
#include "signin/marker.h"
#include "signin/signin_log.h"

namespace app {

std::atomic<std::int64_t> last_signed_out_at{0};

namespace {

constexpr std::chrono::nanoseconds kWatchInterval =
    std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);
constexpr std::size_t kWatcherStack = 2 * 1024 * 1024;

struct WatchCaptures {
    shell::WindowHandle window;
    std::string panel_address;
};

void signout_watcher(const WatchCaptures& captures) {
    do {
        std::this_thread::sleep_for(kWatchInterval);
    } while (check_signed_out_elsewhere(captures.window, captures.panel_address));
}

// Takes ownership of the captures at once, so they are freed when the watch loop ends.
void* watcher_thread(void* data) {
    const std::unique_ptr<WatchCaptures> captures(static_cast<WatchCaptures*>(data));
    signout_watcher(*captures);
    return nullptr;
}

std::expected<void, std::string> start_signout_watcher(WatchCaptures captures) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return std::unexpected(std::string("failed to spawn thread"));
    }
    // On the heap because the detached thread outlives this call. Until pthread_create succeeds
    // the unique_ptr keeps them, so a failed start frees them here.
    auto owned = std::make_unique<WatchCaptures>(std::move(captures));
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, kWatcherStack) == 0 &&
                         pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_create(&thread, &attributes, watcher_thread, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        return std::unexpected(std::string("failed to spawn thread"));
    }
    owned.release();  // the thread owns the captures now
    return {};
}

}  // namespace

bool check_signed_out_elsewhere(const shell::WindowHandle& window,
                                const std::string& panel_address) {
    const std::int64_t marker = signin::read_signed_out_at(signin::signin_dir());
    const shell::WebviewHandle webview = window.webview();
    // Strictly newer: after 100 was handled, a marker of 100 or 90 changes nothing, while 101
    // causes a reset.
    if (marker > last_signed_out_at.load()) {
        // Recorded before the reset, so a later check, from the thread or a focus event, does not
        // reset again for the same marker.
        last_signed_out_at.exchange(marker);
        signin_log(
            "signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
        (void)webview.clear_all_browsing_data();
        // With an address that does not parse, the data is still cleared but nothing is navigated,
        // and the answer comes from the last line.
        if (const std::optional<shell::url::Url> address = shell::url::parse(panel_address)) {
            return webview.navigate(shell::url::href(*address)).has_value();
        }
    }
    return webview.url().has_value();
}

std::expected<void, std::string> install_signout_watch(const shell::WindowHandle& main_window,
                                                       const std::string& panel_address) {
    // A window that is already gone takes no listener; the watcher then ends at its first check.
    (void)main_window.on_event([window = main_window, panel_address](shell::WindowEvent event) {
        if (event == shell::WindowEvent::focused) {
            (void)check_signed_out_elsewhere(window, panel_address);
        }
    });
    return start_signout_watcher(WatchCaptures{main_window, panel_address});
}

}  // namespace app
