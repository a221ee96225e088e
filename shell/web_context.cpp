// The run's own web context: website data under $XDG_DATA_HOME/<identifier>, caches under
// $XDG_CACHE_HOME/<identifier>, and the shell's two schemes.
#include <glib.h>

#include "shell/internal/channel.h"
#include "shell/internal/windows.h"

namespace shell::detail {

WebKitWebContext* ensure_web_context(AppState& app) {
    if (app.web_context) {
        return app.web_context.get();
    }
    g_autofree gchar* data_dir =
        g_build_filename(g_get_user_data_dir(), app.config.identifier.c_str(), nullptr);
    g_autofree gchar* cache_dir =
        g_build_filename(g_get_user_cache_dir(), app.config.identifier.c_str(), nullptr);
    AdoptedRef<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr));
    // Cookies are kept in memory unless a store is named; the user stays signed in across
    // runs only with one on disk.
    g_autofree gchar* cookie_file = g_build_filename(data_dir, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data.get()), cookie_file,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    app.web_context =
        AdoptedRef<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(data.get()));
    WebKitWebContext* context = app.web_context.get();
    register_local_scheme(app, context);
    register_ipc_scheme(app, context);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {local_scheme, ipc_scheme}) {
        // Secure so that https pages may call without mixed-content blocking, and CORS-enabled
        // so that fetch() from another origin reaches the handler at all.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    return context;
}

}  // namespace shell::detail
