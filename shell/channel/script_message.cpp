// The command channel's fallback: the page posts one JSON text per call to a script message
// handler; the answer comes back as a call of the page's settle function whose arguments are
// literals only (the call id, a flag and the answer's JSON text as a string, which the page
// parses and never evaluates). The page address is the web view's current address.
#include <cstdio>

#include <jsc/jsc.h>

#include "shell/internal/channel.h"
#include "shell/internal/responder_state.h"

namespace shell::detail {
namespace {

std::string settle_script(std::uint64_t id, const Reply& reply) {
    const std::string text = reply ? json_text(*reply) : json_text(Json(reply.error()));
    // ensure_ascii keeps the literal plain ASCII, so no character of the answer can end it.
    const std::string literal = Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
    return "window.__TL_SHELL_INTERNALS__.settle(" + std::to_string(id) + "," +
           (reply ? "true" : "false") + "," + literal + ");";
}

std::shared_ptr<ResponderState> responder_for(std::uint64_t id,
                                              std::weak_ptr<WindowRecord> record) {
    return std::make_shared<ResponderState>([id, record = std::move(record)](Reply reply) {
        auto alive = record.lock();
        if (!alive || !alive->webview) {
            return;  // the web view is gone
        }
        run_script(alive->webview, settle_script(id, reply));
    });
}

std::optional<std::string> decode_base64(const std::string& text) {
    gsize size = 0;
    guchar* data = g_base64_decode(text.c_str(), &size);
    if (!data) {
        return std::string();
    }
    std::string bytes(reinterpret_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* raw = static_cast<WindowRecord*>(data);
    auto app = raw->app.lock();
    if (!app || !raw->webview) {
        return;
    }
    auto record = shared_record_of(*app, raw->webview);
    if (!record) {
        return;
    }
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) {
        std::fputs("shell: ignored a script message that is not a text\n", stderr);
        return;
    }
    gchar* text = jsc_value_to_string(value);
    Json message = Json::parse(text ? text : "", nullptr, false);
    g_free(text);
    if (!message.is_object() || !message.contains("id") || !message["id"].is_number_unsigned() ||
        !message.contains("cmd") || !message["cmd"].is_string()) {
        std::fputs("shell: ignored a script message that is not a call\n", stderr);
        return;
    }

    IncomingCall call;
    call.record = record;
    call.source = acl::RequestSource::posted_message;
    if (const char* uri = webkit_web_view_get_uri(record->webview)) {
        call.page_address = std::string(uri);
    }
    call.command = message["cmd"].get<std::string>();
    if (message.contains("key") && message["key"].is_string()) {
        call.invoke_key = message["key"].get<std::string>();
    }
    call.responder = responder_for(message["id"].get<std::uint64_t>(), record);
    if (message.contains("bytes") && message["bytes"].is_string()) {
        call.is_json = false;
        call.body = decode_base64(message["bytes"].get<std::string>()).value_or("");
    } else {
        call.is_json = true;
        call.parsed = message.contains("payload") ? std::move(message["payload"]) : Json::object();
    }
    handle_call(*app, std::move(call));
}

}  // namespace

void install_message_handler(WindowRecord& record, WebKitUserContentManager* manager) {
    const std::string signal = std::string("script-message-received::") + message_handler_name;
    // Disconnected when the window goes (see the window's destroy handler).
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &record);
    webkit_user_content_manager_register_script_message_handler(manager, message_handler_name);
}

}  // namespace shell::detail
