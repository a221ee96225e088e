// A parser and serializer of the WHATWG URL Standard. Every address check of the program
// (panel address choice, own-page test, window commands, admission by origin) goes through
// it, so it must agree with the web view's own parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::url {

struct Url {
    std::string scheme;               // lower-case, without the trailing ':'
    std::string username;             // percent-encoded as serialised
    std::string password;             // percent-encoded as serialised
    std::optional<std::string> host;  // serialised host: domain, IPv4, "[v6]" or opaque; may be ""
    std::optional<std::uint16_t> port;  // absent when it equals the scheme's default port
    bool has_opaque_path = false;
    std::string opaque_path;              // when has_opaque_path
    std::vector<std::string> path;        // segments, when !has_opaque_path
    std::optional<std::string> query;     // without '?'
    std::optional<std::string> fragment;  // without '#'
};

// Parses `input` (UTF-8; invalid bytes read as U+FFFD, as a browser decodes them), optionally
// against `base`. Failure is std::nullopt; never throws. All functions here are safe to call
// from any thread.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
std::optional<Url> parse(std::string_view input, std::string_view base);

bool is_special(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Serialisations, as the URL API's attributes give them.
std::string href(const Url& url);
std::string protocol(const Url& url);  // "https:"
std::string username(const Url& url);
std::string password(const Url& url);
std::string host(const Url& url);  // host and ":port" when a port is set
std::string hostname(const Url& url);
std::string port(const Url& url);  // "" when absent
std::string pathname(const Url& url);
std::string search(const Url& url);  // "" or "?query"
std::string hash(const Url& url);    // "" or "#fragment"
// "scheme://host[:port]" for http, https, ws, wss and ftp, and for a blob URL whose path is
// an http(s) URL; "null" (an opaque origin) for everything else, file URLs included.
std::string origin(const Url& url);

// UTS 46 domain-to-ASCII with the options of the URL Standard; nullopt on failure. Unless
// `be_strict`, an ASCII domain is only lower-cased. The result never holds a code point the
// host parser forbids in a domain.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace shell::url
