// Local content on app://localhost/<path>, served from the configuration's assets as they
// are, without a content security policy header.
#include <gio/gio.h>
#include <libsoup/soup.h>

#include "shell/internal/channel.h"

namespace shell::detail {
namespace {

std::string mime_type_of(const std::string& path, const std::string& bytes) {
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(bytes.data()),
                                       bytes.size(), &uncertain);
    gchar* mime = g_content_type_get_mime_type(type);
    std::string result = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return result;
}

void respond(WebKitURISchemeRequest* request, int status, const char* reason,
             const std::string& bytes, const std::string& mime) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    AdoptedRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
    g_bytes_unref(data);
    AdoptedRef<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(bytes.size())));
    webkit_uri_scheme_response_set_status(response.get(), status, reason);
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_local(WebKitURISchemeRequest* request, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string path = raw_path && *raw_path ? raw_path : "/";
    if (path == "/") {
        path = "/index.html";
    }
    std::optional<std::string> bytes;
    if (app.config.local_asset) {
        bytes = app.config.local_asset(path);
    }
    if (!bytes) {
        respond(request, 404, "Not Found", "", "text/plain");
        return;
    }
    respond(request, 200, "OK", *bytes, mime_type_of(path, *bytes));
}

}  // namespace

void register_local_scheme(AppState& app, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, local_scheme, serve_local, &app, nullptr);
}

}  // namespace shell::detail
