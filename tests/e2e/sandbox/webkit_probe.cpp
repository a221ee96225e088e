// Opens one maximised window with a web view on the address given and reports how the load
// ends. The sandbox smoke test uses it to show that WebKit trusts the sandbox's CA, resolves
// the sandbox's host names and draws into a managed window.
//
//   webkit_probe <url> <window title>
//
// Exit status: 2 when the load fails, 3 on a TLS error, 4 when the web process dies,
// 5 after 60 s without being stopped; otherwise it runs until killed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    std::fprintf(stderr, "load of %s failed: %s\n", uri, error->message);
    std::exit(2);
}

gboolean on_tls_error(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                      gpointer) {
    std::fprintf(stderr, "TLS error on %s: certificate flags 0x%x\n", uri,
                 static_cast<unsigned>(flags));
    std::exit(3);
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    std::fprintf(stderr, "web process terminated (reason %d)\n", static_cast<int>(reason));
    std::exit(4);
}

gboolean on_give_up(gpointer) {
    std::fprintf(stderr, "still running after 60 s\n");
    std::exit(5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: webkit_probe <url> <window title>\n");
        return 64;
    }
    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argv[2]);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_maximize(GTK_WINDOW(window));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);

    g_timeout_add_seconds(60, on_give_up, nullptr);
    gtk_main();
    return 0;
}
