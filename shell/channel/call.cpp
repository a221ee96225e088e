// One page call from admission to its route.
#include <cstdio>

#include <glib.h>

#include "shell/internal/channel.h"
#include "shell/internal/json_body.h"
#include "shell/internal/responder_state.h"

namespace shell::detail {

std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void run_script(WebKitWebView* webview, const std::string& script) {
    webkit_web_view_evaluate_javascript(webview, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

namespace {

std::expected<Payload, std::string> read_payload(IncomingCall& call) {
    if (!call.is_json) {
        return Payload(std::vector<std::uint8_t>(call.body.begin(), call.body.end()));
    }
    std::optional<Json> value = parse_json_body(call.body);
    if (!value) {
        return std::unexpected(std::string("invalid IPC request body: not valid JSON"));
    }
    return Payload(std::move(*value));
}

}  // namespace

void handle_call(AppState& app, IncomingCall call) {
    Responder responder(call.responder);
    const std::string& label = call.record->label;
    acl::AdmissionRequest request{
        .command = call.command,
        .webview_label = label,
        .window_label = label,
        .source = call.source,
        .page_address = call.page_address ? &*call.page_address : nullptr,
        .invoke_key = call.invoke_key,
    };
    acl::AdmissionContext context{
        .table = &app.config.permissions,
        .invoke_key = app.invoke_key,
        .custom_schemes = app.custom_schemes,
    };
    const acl::Admission admission = acl::admit(request, context);

    if (const auto* dropped = std::get_if<acl::Dropped>(&admission)) {
        silence(*call.responder);
        std::fprintf(stderr, "%s\n", dropped->log_line.c_str());
        return;
    }
    if (const auto* refused = std::get_if<acl::Refused>(&admission)) {
        responder.respond(std::unexpected(refused->text));
        return;
    }
    const auto& admitted = std::get<acl::Admitted>(admission);
    // Checked only after admission, so that a call with a wrong key stays unanswered whatever
    // its name: a name that is not text can be no command of a handler.
    if (!g_utf8_validate_len(call.command.data(), call.command.size(), nullptr)) {
        responder.respond(std::unexpected(std::string("command name is not valid UTF-8")));
        return;
    }

    auto payload = read_payload(call);
    if (!payload) {
        responder.respond(std::unexpected(std::move(payload.error())));
        return;
    }

    if (admitted.is_plugin) {
        static const Json no_args = Json::object();
        const Json* args = std::get_if<Json>(&*payload);
        if (admitted.group == "event") {
            run_event_group(app, call.record, admitted.group_command, args ? *args : no_args,
                            responder);
        } else if (admitted.group == "app") {
            run_app_group(app, admitted.group_command, responder);
        } else {
            responder.respond(std::unexpected("plugin " + admitted.group + " not found"));
        }
        return;
    }

    auto shared_app = call.record->app.lock();
    Invocation invocation{
        .command = call.command,
        .payload = std::move(*payload),
        .window = WindowHandle(call.record),
        .webview = WebviewHandle(call.record),
        .responder = responder,
        .app = AppHandle(shared_app),
    };
    bool handled = false;
    try {
        handled = app.handler && app.handler(invocation);
    } catch (const std::exception& e) {
        responder.respond(std::unexpected(std::string("command failed: ") + e.what()));
        return;
    }
    if (!handled) {
        responder.respond(std::unexpected("Command " + call.command + " not found"));
    }
}

}  // namespace shell::detail
