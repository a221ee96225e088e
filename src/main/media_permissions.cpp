#include "main/media_permissions.h"

#include <webkit2/webkit2.h>

#include "shell/url/url.h"

namespace app {
namespace {

struct PolicyData {
    std::optional<std::string> host;
};

PermissionKind kind_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return PermissionKind::geolocation;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return PermissionKind::user_media;
    }
    return PermissionKind::other;
}

gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                               gpointer user_data) {
    const auto* data = static_cast<const PolicyData*>(user_data);
    const char* uri = webkit_web_view_get_uri(webview);
    const std::optional<std::string_view> current =
        uri ? std::optional<std::string_view>(uri) : std::nullopt;
    if (permission_allowed(kind_of(request), current, data->host)) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

void free_policy_data(gpointer data, GClosure*) {
    delete static_cast<PolicyData*>(data);
}

}  // namespace

bool permission_allowed(PermissionKind kind, std::optional<std::string_view> current_address,
                        const std::optional<std::string>& permission_host) {
    if (kind == PermissionKind::other || !current_address || !permission_host) {
        return false;
    }
    const std::optional<shell::url::Url> current = shell::url::parse(*current_address);
    return current && current->host && *current->host == *permission_host;
}

std::optional<std::string> permission_host_of(std::string_view panel_address) {
    const std::optional<shell::url::Url> parsed = shell::url::parse(panel_address);
    if (!parsed || !parsed->host) {
        return std::nullopt;
    }
    return parsed->host;
}

void enable_media_capture(WebKitWebView* webview) {
    WebKitSettings* settings = webkit_web_view_get_settings(webview);
    if (!settings) {
        return;
    }
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_media_stream(settings, TRUE);
}

void install_permission_policy(WebKitWebView* webview, std::optional<std::string> host) {
    g_signal_connect_data(webview, "permission-request", G_CALLBACK(on_permission_request),
                          new PolicyData{std::move(host)}, free_policy_data,
                          static_cast<GConnectFlags>(0));
}

}  // namespace app
