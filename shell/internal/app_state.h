// The records behind the shell's handles. Fields marked "main thread" are read and written
// only there; the others are either immutable after build_app or guarded by `mutex`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app.h"
#include "shell/gobject_ptr.h"

namespace shell::detail {

// One listener that a page registered through the event group.
struct PageListener {
    std::uint64_t event_id = 0;
    std::string event;
    std::uint64_t handler = 0;  // the page's callback id
};

struct WindowRecord {
    std::weak_ptr<AppState> app;
    std::string label;  // immutable

    // Main thread. Both are null once the window is destroyed.
    GtkWindow* window = nullptr;
    WebKitWebView* webview = nullptr;
    std::vector<std::function<void(WindowEvent)>> listeners;
    std::vector<PageListener> page_listeners;
    // The size of the last set_size not yet configured, within the window's minimum.
    std::optional<std::pair<int, int>> requested_size;
    std::pair<int, int> min_size{1, 1};  // the minimum-size hint
};

enum class LoopPhase { not_started, running, ended };

// A script injected into the windows' frames at document start.
struct PageScript {
    std::string source;
    bool top_frame_only = false;
};

struct AppState {
    // Immutable after build_app.
    ShellConfig config;
    CommandHandler handler;
    SetupStep setup;
    std::string invoke_key;                   // 32 lower-case hex digits
    std::vector<PageScript> page_scripts;     // global scripts with the keys filled in
    std::vector<std::string> custom_schemes;  // schemes of the shell ("app", "ipc")
    // The message route serves only callers holding this second key, which only the top
    // frame's page API gets (the route cannot tell frames apart otherwise).
    std::string top_frame_key;  // 32 lower-case hex digits

    // Guarded by `mutex`.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows;
    std::map<std::type_index, std::shared_ptr<void>> states;
    LoopPhase phase = LoopPhase::not_started;
    std::optional<int> exit_requested;
    GMainLoop* loop = nullptr;  // owned by run()

    // Main thread.
    AdoptedRef<WebKitWebContext> web_context;
    std::uint64_t next_event_id = 1;
};

// The record of a web view built by the shell, or null.
WindowRecord* record_of(WebKitWebView* webview);
std::shared_ptr<WindowRecord> shared_record_of(AppState& app, WebKitWebView* webview);

}  // namespace shell::detail
