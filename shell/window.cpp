// Windows with their web views: building them on the main thread, their signals, and the
// operations of WindowHandle.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "shell/internal/channel.h"
#include "shell/internal/windows.h"
#include "shell/main_thread.h"

namespace shell {

// User scripts are a boxed type of their own.
template <>
struct RefTraits<WebKitUserScript> {
    static void ref(WebKitUserScript* p) { webkit_user_script_ref(p); }
    static void unref(WebKitUserScript* p) { webkit_user_script_unref(p); }
};

namespace detail {

void end_loop_when_no_windows(AppState& app);  // app.cpp

namespace {

constexpr const char* record_key = "tolvo-shell-record";

void notify(WindowRecord& record, WindowEvent event) {
    // A listener may register another; iterate over a copy.
    auto listeners = record.listeners;
    for (auto& listener : listeners) {
        try {
            listener(event);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "shell: window event listener failed: %s\n", e.what());
        }
    }
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    notify(*static_cast<WindowRecord*>(data), WindowEvent::close_requested);
    return FALSE;  // let the window close
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    notify(*static_cast<WindowRecord*>(data), WindowEvent::focused);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    notify(*static_cast<WindowRecord*>(data), WindowEvent::unfocused);
    return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<WindowRecord*>(data)->requested_size.reset();
    return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    const char* why = "ended";
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            why = "crashed";
            break;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            why = "exceeded its memory limit";
            break;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            why = "was terminated by the application";
            break;
    }
    std::fprintf(stderr, "shell: the web process of window %s %s\n",
                 static_cast<WindowRecord*>(data)->label.c_str(), why);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has none of the old one's listeners.
    if (event == WEBKIT_LOAD_COMMITTED) {
        static_cast<WindowRecord*>(data)->page_listeners.clear();
    }
}

void on_destroy(GtkWidget* widget, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    auto app = record->app.lock();
    // Keep the record alive until this handler returns.
    std::shared_ptr<WindowRecord> keep;
    if (app) {
        std::lock_guard lock(app->mutex);
        if (auto it = app->windows.find(record->label); it != app->windows.end()) {
            keep = it->second;
            app->windows.erase(it);
        }
    }
    notify(*record, WindowEvent::destroyed);
    if (record->webview) {
        g_signal_handlers_disconnect_by_data(
            webkit_web_view_get_user_content_manager(record->webview), record);
        g_signal_handlers_disconnect_by_data(record->webview, record);
        // The web view may outlive its window (WebKit holds references of its own); it must
        // then point at no record.
        g_object_set_data(G_OBJECT(record->webview), record_key, nullptr);
    }
    g_signal_handlers_disconnect_by_data(widget, record);
    record->window = nullptr;
    record->webview = nullptr;
    record->listeners.clear();
    record->page_listeners.clear();
    if (app) {
        end_loop_when_no_windows(*app);
    }
}

std::string local_address(std::string path) {
    while (path.starts_with('/')) {
        path.erase(0, 1);
    }
    return std::string(local_scheme) + "://localhost/" + path;
}

AdoptedRef<WebKitUserContentManager> make_content_manager(AppState& app,
                                                          const WindowOptions& options) {
    AdoptedRef<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    auto add = [&](const std::string& source, WebKitUserContentInjectedFrames frames) {
        AdoptedRef<WebKitUserScript> script(webkit_user_script_new(
            source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
        webkit_user_content_manager_add_script(manager.get(), script.get());
    };
    // Scripts run in the order added: the page API before the window's own script, so that
    // script can use it.
    for (const auto& script : app.page_scripts) {
        add(script.source, script.top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                 : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    }
    if (!options.init_script.empty()) {
        add(options.init_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    }
    return manager;
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    const auto expected_size = static_cast<std::size_t>(icon.width) * icon.height * 4;
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != expected_size) {
        return;
    }
    AdoptedRef<GBytes> bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    AdoptedRef<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
    gtk_window_set_icon(window, pixbuf.get());
}

// The icon goes on once the window is on screen: converting it for the window manager takes a
// few milliseconds, which would otherwise delay the window's first map.
struct PendingIcon {
    AddedRef<GtkWindow> window;
    const WindowIcon* icon;
};

gboolean set_icon_when_idle(gpointer data) {
    std::unique_ptr<PendingIcon> pending(static_cast<PendingIcon*>(data));
    if (gtk_widget_get_realized(GTK_WIDGET(pending->window.get()))) {
        set_icon(pending->window.get(), *pending->icon);
    }
    return G_SOURCE_REMOVE;
}

gboolean on_first_map(GtkWidget* widget, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), data);
    g_idle_add_full(G_PRIORITY_LOW, set_icon_when_idle,
                    new PendingIcon{AddedRef<GtkWindow>(GTK_WINDOW(widget)),
                                    static_cast<const WindowIcon*>(data)},
                    nullptr);
    return FALSE;
}

int logical(double value) {
    return static_cast<int>(std::lround(std::max(1.0, value)));
}

}  // namespace

WindowRecord* record_of(WebKitWebView* webview) {
    if (!webview) {
        return nullptr;
    }
    return static_cast<WindowRecord*>(g_object_get_data(G_OBJECT(webview), record_key));
}

std::shared_ptr<WindowRecord> shared_record_of(AppState& app, WebKitWebView* webview) {
    WindowRecord* raw = record_of(webview);
    if (!raw) {
        return nullptr;
    }
    std::lock_guard lock(app.mutex);
    auto it = app.windows.find(raw->label);
    return it != app.windows.end() && it->second.get() == raw ? it->second : nullptr;
}

std::expected<std::shared_ptr<WindowRecord>, std::string> build_window_now(
    const std::shared_ptr<AppState>& app, WindowOptions options) {
    if (options.label.empty()) {
        return std::unexpected(std::string("a window needs a label"));
    }
    auto record = std::make_shared<WindowRecord>();
    record->app = app;
    record->label = options.label;
    {
        std::lock_guard lock(app->mutex);
        if (app->phase == LoopPhase::ended) {
            return std::unexpected(std::string("the event loop has ended"));
        }
        if (app->windows.contains(options.label)) {
            return std::unexpected("a window with the label " + options.label + " already exists");
        }
    }

    WebKitWebContext* context = ensure_web_context(*app);
    auto manager = make_content_manager(*app, options);
    auto* webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "user-content-manager", manager.get(), nullptr));
    g_object_set_data(G_OBJECT(webview), record_key, record.get());
    install_message_handler(*record, manager.get());
    g_signal_connect(webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     record.get());
    g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), record.get());

    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_default_size(window, logical(options.width), logical(options.height));
    if (options.min_width || options.min_height) {
        GdkGeometry hints{};
        hints.min_width = options.min_width ? logical(*options.min_width) : 1;
        hints.min_height = options.min_height ? logical(*options.min_height) : 1;
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        record->min_size = std::pair(hints.min_width, hints.min_height);
    }
    gtk_window_set_resizable(window, options.resizable);
    gtk_window_set_decorated(window, options.decorations);
    if (app->config.window_icon) {
        g_signal_connect(window, "map-event", G_CALLBACK(on_first_map),
                         const_cast<WindowIcon*>(&*app->config.window_icon));
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));
    record->window = window;
    record->webview = webview;
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), record.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), record.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), record.get());
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), record.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), record.get());
    {
        std::lock_guard lock(app->mutex);
        app->windows.emplace(options.label, record);
    }

    if (options.maximized) {
        gtk_window_maximize(window);
    }
    if (!options.focused) {
        gtk_window_set_focus_on_map(window, FALSE);
    }
    const std::string address = std::visit(
        [](const auto& a) {
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, ExternalUrl>) {
                return a.url;
            } else {
                return local_address(a.path);
            }
        },
        options.address);
    webkit_web_view_load_uri(webview, address.c_str());
    gtk_widget_show(GTK_WIDGET(webview));
    if (options.visible) {
        gtk_widget_show(GTK_WIDGET(window));
    }
    if (options.focused) {
        gtk_widget_grab_focus(GTK_WIDGET(webview));
    }
    return record;
}

void destroy_all_windows(AppState& app) {
    std::vector<std::shared_ptr<WindowRecord>> records;
    {
        std::lock_guard lock(app.mutex);
        for (auto& [label, record] : app.windows) {
            records.push_back(record);
        }
    }
    for (auto& record : records) {
        if (record->window) {
            gtk_widget_destroy(GTK_WIDGET(record->window));
        }
    }
}

}  // namespace detail

namespace {

using Op = std::function<std::expected<void, std::string>(detail::WindowRecord&)>;

// Runs `op` on the main thread with a window that still exists.
std::expected<void, std::string> on_window(const std::shared_ptr<detail::WindowRecord>& record,
                                           const Op& op) {
    if (!record) {
        return std::unexpected(std::string("no window"));
    }
    auto result = main_thread::invoke([&]() -> std::expected<void, std::string> {
        if (!record->window) {
            return std::unexpected("window " + record->label + " is gone");
        }
        return op(*record);
    });
    return result;
}

}  // namespace

WindowHandle::WindowHandle(std::shared_ptr<detail::WindowRecord> record)
    : record_(std::move(record)) {}

std::string WindowHandle::label() const {
    return record_ ? record_->label : std::string();
}

std::expected<void, std::string> WindowHandle::show() const {
    return on_window(record_, [](detail::WindowRecord& r) -> std::expected<void, std::string> {
        gtk_widget_show(GTK_WIDGET(r.window));
        return {};
    });
}

std::expected<void, std::string> WindowHandle::close() const {
    return on_window(record_, [](detail::WindowRecord& r) -> std::expected<void, std::string> {
        gtk_window_close(r.window);
        return {};
    });
}

std::expected<void, std::string> WindowHandle::set_focus() const {
    return on_window(record_, [](detail::WindowRecord& r) -> std::expected<void, std::string> {
        gtk_window_present(r.window);
        if (r.webview) {
            gtk_widget_grab_focus(GTK_WIDGET(r.webview));
        }
        return {};
    });
}

std::expected<void, std::string> WindowHandle::set_fullscreen(bool on) const {
    return on_window(record_, [on](detail::WindowRecord& r) -> std::expected<void, std::string> {
        on ? gtk_window_fullscreen(r.window) : gtk_window_unfullscreen(r.window);
        return {};
    });
}

std::expected<void, std::string> WindowHandle::maximize() const {
    return on_window(record_, [](detail::WindowRecord& r) -> std::expected<void, std::string> {
        gtk_window_maximize(r.window);
        return {};
    });
}

std::expected<void, std::string> WindowHandle::unmaximize() const {
    return on_window(record_, [](detail::WindowRecord& r) -> std::expected<void, std::string> {
        gtk_window_unmaximize(r.window);
        return {};
    });
}

std::expected<void, std::string> WindowHandle::set_decorations(bool on) const {
    return on_window(record_, [on](detail::WindowRecord& r) -> std::expected<void, std::string> {
        gtk_window_set_decorated(r.window, on);
        return {};
    });
}

std::expected<void, std::string> WindowHandle::set_size(double width, double height) const {
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) {
        return std::unexpected(std::string("invalid window size"));
    }
    return on_window(record_, [=](detail::WindowRecord& r) -> std::expected<void, std::string> {
        const int w = detail::logical(width);
        const int h = detail::logical(height);
        gtk_window_resize(r.window, w, h);
        // GTK keeps the window at least as large as its minimum-size hint and its content's
        // minimum; the size it will get is the one asked for within those.
        GtkRequisition content{};
        gtk_widget_get_preferred_size(GTK_WIDGET(r.window), &content, nullptr);
        r.requested_size = std::pair(std::max({w, r.min_size.first, content.width}),
                                     std::max({h, r.min_size.second, content.height}));
        return {};
    });
}

std::expected<void, std::string> WindowHandle::center() const {
    return on_window(record_, [](detail::WindowRecord& r) -> std::expected<void, std::string> {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(r.window));
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(r.window));
        GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native)
                                     : gdk_display_get_primary_monitor(display);
        if (!monitor) {
            monitor = gdk_display_get_monitor(display, 0);
        }
        if (!monitor) {
            return std::unexpected(std::string("no monitor to center the window on"));
        }
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        int width = 0;
        int height = 0;
        // A resize asked for just before may not have reached the window yet (its current
        // size is then still the old one).
        if (r.requested_size) {
            std::tie(width, height) = *r.requested_size;
        } else {
            gtk_window_get_size(r.window, &width, &height);
        }
        gtk_window_move(r.window, area.x + std::max(0, (area.width - width) / 2),
                        area.y + std::max(0, (area.height - height) / 2));
        return {};
    });
}

std::expected<void, std::string> WindowHandle::on_event(
    std::function<void(WindowEvent)> listener) const {
    return on_window(record_, [&](detail::WindowRecord& r) -> std::expected<void, std::string> {
        r.listeners.push_back(std::move(listener));
        return {};
    });
}

WebviewHandle WindowHandle::webview() const {
    return WebviewHandle(record_);
}

}  // namespace shell
