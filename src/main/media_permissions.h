// The main web view's media settings and its answer to permission requests of pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace app {

enum class PermissionKind { geolocation, user_media, other };

// Geolocation and camera/microphone are allowed only while the web view shows a page whose
// host equals the permission host byte for byte; every other request is denied.
bool permission_allowed(PermissionKind kind, std::optional<std::string_view> current_address,
                        const std::optional<std::string>& permission_host);

// The host of `panel_address` when it parses and has one.
std::optional<std::string> permission_host_of(std::string_view panel_address);

// Turns WebRTC and media streams on in the web view's settings.
void enable_media_capture(WebKitWebView* webview);

// Connects the permission-request handler, which owns a copy of `host` for as long as the
// connection lasts and reports every request as handled.
void install_permission_policy(WebKitWebView* webview, std::optional<std::string> host);

}  // namespace app
