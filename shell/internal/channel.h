// The command channel: the custom schemes, the script-message fallback and the handling of one
// call from admission to its route. Everything here runs on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "acl/admission.h"
#include "shell/internal/app_state.h"
#include "shell/invocation.h"

namespace shell::detail {

inline constexpr const char* local_scheme = "app";
inline constexpr const char* ipc_scheme = "ipc";
inline constexpr const char* invoke_key_header = "Tolvo-Invoke-Key";
inline constexpr const char* message_handler_name = "tolvoShellIpc";
inline constexpr const char* invoke_key_placeholder = "@@TOLVO_INVOKE_KEY@@";
// Filled with the top-frame key in the top frame's copy of a global script, emptied in the copy
// for every frame; the member of a posted call that carries the key back.
inline constexpr const char* top_frame_key_placeholder = "@@TOLVO_TOP_FRAME_KEY@@";
inline constexpr const char* top_frame_key_member = "topKey";
// The shell layer's own version, answered by the app group's version query.
inline constexpr const char* shell_layer_version = "1.0.0";

// One call as a channel received it, before admission.
struct IncomingCall {
    std::shared_ptr<WindowRecord> record;
    acl::RequestSource source = acl::RequestSource::custom_scheme;
    std::optional<std::string> page_address;
    std::string command;
    std::string invoke_key;
    // The body, already read: a JSON text, or bytes when `is_json` is false.
    std::string body;
    bool is_json = true;
    // Settles the page's call; a dropped call is never answered.
    std::shared_ptr<ResponderState> responder;
};

// Admits, routes and runs one call.
void handle_call(AppState& app, IncomingCall call);

// The shell's own command groups; both answer through `responder`.
void run_event_group(AppState& app, const std::shared_ptr<WindowRecord>& record,
                     const std::string& command, const Json& args, const Responder& responder);
void run_app_group(AppState& app, const std::string& command, const Responder& responder);

// Delivers an event to the page listeners of every window, or of the window `target` only.
void deliver_event(AppState& app, const std::string& event, const nlohmann::ordered_json& payload,
                   const std::optional<std::string>& target);

// Registers the two schemes on the run's web context.
void register_schemes(AppState& app, WebKitWebContext* context);
// Connects and registers the script-message fallback on a web view's content manager.
void install_message_handler(WindowRecord& record, WebKitUserContentManager* manager);

// JSON text that never fails on invalid UTF-8 in strings (replaced instead).
std::string json_text(const Json& value);

// Runs `script` in the web view's main frame, ignoring its result.
void run_script(WebKitWebView* webview, const std::string& script);

}  // namespace shell::detail
