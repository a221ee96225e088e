// Local content on app://localhost/<path>, served from the configuration's assets as they
// are, without a content security policy header.
#include <gio/gio.h>

#include "shell/internal/channel.h"
#include "shell/internal/scheme_response.h"

namespace shell::detail {
namespace {

std::string mime_type_of(const std::string& path, const std::string& bytes) {
    gboolean uncertain = FALSE;
    g_autofree gchar* type = g_content_type_guess(
        path.c_str(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &uncertain);
    g_autofree gchar* mime = g_content_type_get_mime_type(type);
    return mime ? mime : "application/octet-stream";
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
        finish_scheme_request(request, 404, "Not Found", "", "text/plain");
        return;
    }
    const std::string mime = mime_type_of(path, *bytes);
    finish_scheme_request(request, 200, "OK", std::move(*bytes), mime.c_str());
}

}  // namespace

void register_local_scheme(AppState& app, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, local_scheme, serve_local, &app, nullptr);
}

}  // namespace shell::detail
