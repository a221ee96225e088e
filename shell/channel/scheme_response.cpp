#include "shell/internal/scheme_response.h"

#include <gio/gio.h>

#include "shell/gobject_ptr.h"

namespace shell::detail {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* reason,
                           std::string body, const char* content_type,
                           SoupMessageHeaders* headers) {
    // The response reads the text where it is: the bytes own it and free it when read.
    auto* owned = new std::string(std::move(body));
    const auto size = static_cast<gint64>(owned->size());
    AdoptedRef<GBytes> bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
        owned));
    AdoptedRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    AdoptedRef<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    if (headers) {
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace shell::detail
