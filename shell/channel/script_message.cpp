// The command channel's fallback: the page posts one object per call to a script message
// handler (call id, command name, invoke key, and the arguments as their JSON text or as
// base64 bytes); the answer comes back as a call of the page's settle function whose
// arguments are literals only (the call id, a flag and the answer's JSON text as a string,
// which the page parses and never evaluates). The page address is the web view's current
// address, which is the caller's only when the caller is the top frame: a script message says
// nothing of the frame it came from, so only calls that carry the run's top-frame key, which
// the top frame's page API alone holds, are served.
#include <cstdio>

#include <jsc/jsc.h>

#include "shell/internal/channel.h"
#include "shell/internal/json_body.h"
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
    g_autofree guchar* data = g_base64_decode(text.c_str(), &size);
    if (!data) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A text member of the posted object, or nothing.
std::optional<std::string> text_member(JSCValue* message, const char* name) {
    AdoptedRef<JSCValue> value(jsc_value_object_get_property(message, name));
    if (!value || !jsc_value_is_string(value.get())) {
        return std::nullopt;
    }
    g_autofree gchar* text = jsc_value_to_string(value.get());
    const std::string_view view = text ? text : "";
    // With the JSON parser's padding spare, so that an argument text is parsed where it lies.
    std::string out;
    out.reserve(view.size() + json_body_padding);
    out.append(view);
    return out;
}

// The call id: a whole number that a page's number holds exactly.
std::optional<std::uint64_t> id_member(JSCValue* message) {
    AdoptedRef<JSCValue> value(jsc_value_object_get_property(message, "id"));
    if (!value || !jsc_value_is_number(value.get())) {
        return std::nullopt;
    }
    const double id = jsc_value_to_double(value.get());
    if (!(id >= 0 && id <= 9007199254740991.0) ||
        id != static_cast<double>(static_cast<std::uint64_t>(id))) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(id);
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
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    const auto id = jsc_value_is_object(message) ? id_member(message) : std::nullopt;
    auto command = id ? text_member(message, "cmd") : std::nullopt;
    if (!command) {
        std::fputs("shell: ignored a script message that is not a call\n", stderr);
        return;
    }
    // Like a wrong invoke key: no answer, and a log line that holds neither key.
    const auto top_key = text_member(message, top_frame_key_member).value_or("");
    if (!acl::keys_equal(top_key, app->top_frame_key)) {
        const auto line = acl::dropped_log_line(*command, "not posted by the top frame");
        std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }

    IncomingCall call;
    call.record = record;
    call.source = acl::RequestSource::posted_message;
    if (const char* uri = webkit_web_view_get_uri(record->webview)) {
        call.page_address = std::string(uri);
    }
    call.command = std::move(*command);
    call.invoke_key = text_member(message, "key").value_or("");
    call.responder = responder_for(*id, record);
    if (auto bytes = text_member(message, "bytes")) {
        call.is_json = false;
        call.body = decode_base64(*bytes).value_or("");
    } else {
        // Read after admission, like a body of the scheme route.
        call.is_json = true;
        call.body = text_member(message, "body").value_or("{}");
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
