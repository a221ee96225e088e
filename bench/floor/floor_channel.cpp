#include "floor_channel.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include <libsoup/soup.h>

#include "floor_shim.h"

namespace floor_program {
namespace {

constexpr const char* kIpcScheme = "ipc";
constexpr const char* kHandlerName = "tolvoFloor";

// -- scheme route ------------------------------------------------------------------------

void finish(WebKitURISchemeRequest* request, int status, const std::string& body) {
    g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
}

// The whole body, read at once: WebKit hands it over in memory, so the reads never wait. Each
// read of its form-data stream costs time in proportion to the whole body (64 KiB reads of a
// 2.8 MiB body take 5 ms, three large ones 0.6 ms), so the first read offers 1 MiB and the room
// doubles with each read that fills it; the room is not touched beyond what a read fills.
std::string read_body(WebKitURISchemeRequest* request) {
    std::string body;
    g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) {
        return body;
    }
    for (std::size_t room = std::size_t{1} << 20;; room = body.size()) {
        const std::size_t used = body.size();
        bool more = false;
        body.resize_and_overwrite(used + room, [&](char* data, std::size_t) {
            gsize got = 0;
            more = g_input_stream_read_all(stream, data + used, room, &got, nullptr, nullptr) &&
                   got == room;
            return used + got;
        });
        if (!more) {
            return body;
        }
    }
}

// The byte length of the member "text" of a body such as {"text":"..."}, found without a JSON
// parser: the pages send text without escapes, and one with an escape is refused rather than
// measured wrong.
std::optional<std::size_t> text_member_length(std::string_view body) {
    constexpr std::string_view kKey = "\"text\":\"";
    const std::size_t start = body.find(kKey);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const char* first = body.data() + start + kKey.size();
    const std::size_t left = body.size() - start - kKey.size();
    const auto* end = static_cast<const char*>(std::memchr(first, '"', left));
    if (!end || std::memchr(first, '\\', static_cast<std::size_t>(end - first))) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(end - first);
}

std::string command_of(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    g_autofree char* name = g_uri_unescape_string(path && *path == '/' ? path + 1 : "", nullptr);
    return name ? name : "";
}

void serve_ipc(WebKitURISchemeRequest* request, gpointer data) {
    const auto& sink = *static_cast<const ResultSink*>(data);
    const std::string command = command_of(request);
    const std::string body = read_body(request);
    if (command == "noop") {
        finish(request, 200, "null");
    } else if (command == "text_length") {
        const auto length = text_member_length(body);
        finish(request, length ? 200 : 400,
               length ? std::to_string(*length) : "\"text_length: no plain text member\"");
    } else if (command == "result") {
        finish(request, 200, "null");
        sink(body, body.starts_with("{\"error\""));
    } else {
        finish(request, 400, "\"Command " + command + " not found\"");
    }
}

// -- message route -----------------------------------------------------------------------

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
    const auto& sink = *static_cast<const ResultSink*>(data);
    JSCContext* context = jsc_value_get_context(message);
    g_autoptr(JSCValue) cmd = jsc_value_object_get_property(message, "cmd");
    g_autoptr(JSCValue) args = jsc_value_object_get_property(message, "args");
    g_autofree char* command = jsc_value_to_string(cmd);
    const std::string_view name = command ? command : "";
    if (name == "noop") {
        g_autoptr(JSCValue) null = jsc_value_new_null(context);
        webkit_script_message_reply_return_value(reply, null);
    } else if (name == "text_length") {
        g_autoptr(JSCValue) text = jsc_value_object_get_property(args, "text");
        g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(text);
        g_autoptr(JSCValue) length =
            jsc_value_new_number(context, static_cast<double>(g_bytes_get_size(bytes)));
        webkit_script_message_reply_return_value(reply, length);
    } else if (name == "result") {
        g_autofree char* json = jsc_value_to_json(args, 0);
        g_autoptr(JSCValue) error = jsc_value_object_get_property(args, "error");
        g_autoptr(JSCValue) null = jsc_value_new_null(context);
        webkit_script_message_reply_return_value(reply, null);
        sink(json ? json : "null", !jsc_value_is_undefined(error));
    } else {
        const std::string text = "Command " + std::string(name) + " not found";
        webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    return TRUE;
}

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, const ResultSink* sink) {
    webkit_web_context_register_uri_scheme(context, kIpcScheme, serve_ipc,
                                           const_cast<ResultSink*>(sink), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure, so that https pages may call it; CORS-enabled, so that fetch() reaches it.
    webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
}

void add_page_channel(WebKitUserContentManager* manager, const ResultSink* sink) {
    g_autoptr(WebKitUserScript) shim =
        webkit_user_script_new(floor_shim_js, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, shim);
    const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message),
                     const_cast<ResultSink*>(sink));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           nullptr);
}

}  // namespace floor_program
