// The floor of this stack: a bare GTK 3 and WebKitGTK 4.1 program, with nothing of ours between
// the page and the toolkit, that does what the whole-program benchmarks measure in ours, so they
// can state our cost as a ratio to the stack's own.
//
//   tolvo-floor ipc              the command channel's round trips (the shell benchmark's page):
//                                over the custom scheme, then over the script message with
//                                reply; prints the page's figures as one JSON line per route
//   tolvo-floor serve <address>  one maximised window on <address>, with the same page channel
//   tolvo-floor open <address>   one maximised window on <address> and nothing else; prints
//                                "load-finished <CLOCK_MONOTONIC µs>" at its first finished load
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bench_page.h"
#include "floor_channel.h"

namespace floor_program {
namespace {

struct Floor {
    bool channel = false;  // pages get the shim and the message handler
    // ipc mode: the windows open at their default size, one for each local page in turn;
    // otherwise the one window opens maximised, as our main window does.
    bool ipc = false;
    std::vector<std::string> pages;  // ipc mode: the pages still to run, in order
    GtkWidget* window = nullptr;
    bool load_reported = false;
    int status = 0;
    ResultSink results;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& floor = *static_cast<Floor*>(data);
    if (event != WEBKIT_LOAD_FINISHED || floor.load_reported) {
        return;
    }
    floor.load_reported = true;
    std::printf("load-finished %lld\n", static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stdout);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    std::fprintf(stderr, "tolvo-floor: the web process ended (reason %d)\n",
                 static_cast<int>(reason));
    static_cast<Floor*>(data)->status = 1;
    gtk_main_quit();
}

void open_window(Floor& floor, const std::string& address) {
    g_autoptr(WebKitUserContentManager) manager = webkit_user_content_manager_new();
    if (floor.channel) {
        add_page_channel(manager, &floor.results);
    }
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                              webkit_web_context_get_default(),
                                              "user-content-manager", manager, nullptr));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &floor);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &floor);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    if (!floor.ipc) {
        gtk_window_maximize(GTK_WINDOW(window));
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, address.c_str());
    gtk_widget_show_all(window);
    floor.window = window;
}

// ipc mode: after a route's result, the next route in a new window (the routes do not share the
// machine), or the end.
gboolean next_page(gpointer data) {
    auto& floor = *static_cast<Floor*>(data);
    if (floor.window) {
        g_signal_handlers_disconnect_by_func(floor.window,
                                             reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
        gtk_widget_destroy(floor.window);
        floor.window = nullptr;
    }
    if (floor.status != 0 || floor.pages.empty()) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    const std::string page = floor.pages.front();
    floor.pages.erase(floor.pages.begin());
    open_window(floor, page);
    return G_SOURCE_REMOVE;
}

// The shell benchmark's page, and the same page under a policy that blocks fetch() so that its
// calls take the message route.
std::string local_page(std::string_view path) {
    std::string page = bench_page_html;
    if (path == "/fallback.html") {
        page.insert(
            page.find("<title>"),
            "<meta http-equiv=\"Content-Security-Policy\" content=\"connect-src 'none'\">\n");
    } else if (path != "/scheme.html") {
        page.clear();
    }
    return page;
}

void serve_local(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::string page = local_page(path ? path : "");
    if (page.empty()) {
        g_autoptr(GError) error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
        webkit_uri_scheme_request_finish_error(request, error);
        return;
    }
    g_autoptr(GBytes) bytes = g_bytes_new(page.data(), page.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page.size()),
                                     "text/html");
}

int usage() {
    std::fputs("usage: tolvo-floor ipc | serve <address> | open <address>\n", stderr);
    return 64;
}

}  // namespace
}  // namespace floor_program

int main(int argc, char** argv) {
    using namespace floor_program;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    const bool with_address = mode == "serve" || mode == "open";
    if (!(mode == "ipc" && argc == 2) && !(with_address && argc == 3)) {
        return usage();
    }
    gtk_init(nullptr, nullptr);

    Floor floor;
    floor.channel = mode != "open";
    floor.results = [&floor](const std::string& json, bool failed) {
        std::printf("%s\n", json.c_str());
        std::fflush(stdout);
        if (failed) {
            floor.status = 1;
        }
        if (floor.ipc) {
            g_idle_add(next_page, &floor);
        }
    };
    WebKitWebContext* context = webkit_web_context_get_default();
    if (floor.channel) {
        register_ipc_scheme(context, &floor.results);
    }
    if (mode == "ipc") {
        webkit_web_context_register_uri_scheme(context, "app", serve_local, nullptr, nullptr);
        floor.ipc = true;
        floor.pages = {"app://localhost/scheme.html", "app://localhost/fallback.html"};
        next_page(&floor);
    } else {
        open_window(floor, argv[2]);
    }
    gtk_main();
    return floor.status;
}
