// The command channel's first route: POST requests on ipc://localhost/<command>, with the
// invoke key in a request header and the page's Origin header; answered with the JSON value
// (status 200) or the error text as a JSON string (status 400).
#include <cstdio>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "shell/gerror.h"
#include "shell/internal/channel.h"
#include "shell/internal/request_body.h"
#include "shell/internal/responder_state.h"
#include "shell/internal/scheme_response.h"

namespace shell::detail {
namespace {

// The page's fetch is cross-origin, so every answer allows any origin; the request carries no
// credentials, and admission already judged the Origin header. Only a preflight's answer needs
// the method and header grants, which the page's browser then keeps for ten minutes.
enum class AnswerKind { call, preflight };

void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
            AnswerKind kind = AnswerKind::call) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    if (kind == AnswerKind::preflight) {
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
        soup_message_headers_append(headers, "Access-Control-Allow-Headers",
                                    "Content-Type, Tolvo-Invoke-Key");
        soup_message_headers_append(headers, "Access-Control-Max-Age", "600");
        soup_message_headers_append(headers, "Cache-Control", "no-store");
    }
    finish_scheme_request(request, status, reason, std::move(body), "application/json", headers);
}

std::shared_ptr<ResponderState> responder_for(WebKitURISchemeRequest* request,
                                              std::weak_ptr<WindowRecord> record) {
    AddedRef<WebKitURISchemeRequest> held(request);
    return std::make_shared<ResponderState>(
        [held = std::move(held), record = std::move(record)](Reply reply) {
            auto alive = record.lock();
            if (!alive || !alive->webview) {
                return;  // the web view is gone: nobody is waiting for this answer
            }
            if (reply) {
                finish(held.get(), 200, "OK", json_text(*reply));
            } else {
                finish(held.get(), 400, "Bad Request", json_text(Json(reply.error())));
            }
        });
}

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (!value) {
        return std::nullopt;
    }
    return std::string(value);
}

// The command name is the path after its leading '/', percent-decoded.
std::optional<std::string> command_of(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string_view encoded = path ? path : "";
    if (encoded.starts_with('/')) {
        encoded.remove_prefix(1);
    }
    // g_uri_unescape_bytes keeps any byte, so a name that is not UTF-8 reaches the check
    // that answers it.
    AdoptedRef<GBytes> bytes(g_uri_unescape_bytes(
        encoded.data(), static_cast<gssize>(encoded.size()), nullptr, nullptr));
    if (!bytes) {
        return std::nullopt;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data ? data : "", size);
}

void serve_ipc(WebKitURISchemeRequest* request, gpointer data) {
    auto& app = *static_cast<AppState*>(data);
    auto record = shared_record_of(app, webkit_uri_scheme_request_get_web_view(request));
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const std::string_view verb = method ? method : "GET";

    // A preflight, or the page API's probe of whether its document reaches this scheme at all:
    // answered at once, nothing runs.
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (verb == "OPTIONS" || (verb == "GET" && path && std::string_view(path) == "/")) {
        finish(request, 204, "No Content", "", AnswerKind::preflight);
        return;
    }
    if (!record) {
        GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                            "not a web view of this application"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }

    IncomingCall call;
    call.record = record;
    call.source = acl::RequestSource::custom_scheme;
    call.page_address = header(headers, "Origin");
    call.invoke_key = header(headers, invoke_key_header).value_or("");
    call.responder = responder_for(request, record);
    const std::string type = header(headers, "Content-Type").value_or("application/json");
    call.is_json = type.starts_with("application/json");
    auto command = command_of(request);
    if (!command || verb != "POST") {
        Responder(call.responder).respond(std::unexpected(std::string("invalid IPC request")));
        return;
    }
    call.command = std::move(*command);

    AdoptedRef<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
    if (!body) {
        handle_call(app, std::move(call));
        return;
    }
    read_request_body(std::move(body), [&app, call = std::move(call)](auto body) mutable {
        if (!body) {
            Responder(call.responder)
                .respond(std::unexpected("could not read the IPC request body: " + body.error()));
            return;
        }
        call.body = std::move(*body);
        handle_call(app, std::move(call));
    });
}

}  // namespace

void register_ipc_scheme(AppState& app, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, ipc_scheme, serve_ipc, &app, nullptr);
}

}  // namespace shell::detail
