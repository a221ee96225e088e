// The blocking HTTPS client of the sign-in calls (libcurl), the request form they share and
// the classification of an answer into NetError.
#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace signin {

// Failure of one server call.
enum class NetError {
    Refused,      // status 401 or 403
    Unavailable,  // not sent, timed out, or another status outside 200-299
    BadReply,     // body unreadable, not JSON, or a required field missing
};

std::string_view net_error_name(NetError error);

// A configured libcurl handle that every request of one operation duplicates.
struct HttpClient {
    struct HandleDeleter {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, HandleDeleter> handle;  // null when no client could be built at all
};

// Connect time-out 4 s, 8 s in all per request, User-Agent "TolvoDesktop-Signin/0.1.0"; when
// that cannot be set up, a plain client with a 30 s time-out and no user agent.
HttpClient http_client();

// An answer whose status line and headers arrived.
struct HttpReply {
    long status = 0;
    bool body_complete = true;  // false when reading the body failed or timed out
    std::string body;
};

// 401/403 Refused; other statuses outside 200-299 Unavailable; an incomplete body or one that
// is not JSON BadReply; otherwise the parsed body.
std::expected<nlohmann::json, NetError> read_reply(const HttpReply& reply);

// True when `value` can go into a header: no control character other than tab.
bool is_valid_header_value(std::string_view value);

// POSTs `body` as compact JSON with sorted keys to the sign-in API base followed by `path`,
// with an "Authorization: Bearer …" header when `bearer` is given. A header value that is not
// valid fails as Unavailable before anything is sent.
std::expected<HttpReply, NetError> post_json(const HttpClient& client, std::string_view path,
                                             const nlohmann::json& body,
                                             std::optional<std::string_view> bearer = std::nullopt);

}  // namespace signin
