// Answering a request of one of the shell's custom schemes; main thread only.
#pragma once

#include <string>

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace shell::detail {

// Finishes `request` with `body` (taken over, not copied), its status and content type, and
// `headers` (taken over; none when null) as the response's HTTP headers.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, const char* reason,
                           std::string body, const char* content_type,
                           SoupMessageHeaders* headers = nullptr);

}  // namespace shell::detail
