// Components whose canonical form depends on URL parsing proper (scheme, host, path) go
// through shell::url, on a stand-in URL, so that they come out exactly as a parsed URL's do.
// The others are plain percent-encoding with the URL standard's code point sets.
#include "url_pattern/canonicalize.h"

#include <string>

#include "url/url.h"

namespace shell::url_pattern::detail {
namespace {

enum class EncodeSet { c0_control, fragment, special_query, userinfo };

bool is_tab_or_newline(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

bool in_set(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) {
        return true;
    }
    std::string_view extra;
    switch (set) {
        case EncodeSet::c0_control:
            return false;
        case EncodeSet::fragment:
            extra = " \"<>`";
            break;
        case EncodeSet::special_query:
            extra = " \"#<>'";
            break;
        case EncodeSet::userinfo:
            extra = " \"#<>?`{}/:;=@[\\]^|";
            break;
    }
    return extra.find(static_cast<char>(c)) != std::string_view::npos;
}

void append_percent_encoded(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 0x0F];
}

std::string percent_encode(std::string_view value, EncodeSet set, bool drop_tabs_and_newlines) {
    std::string out;
    for (const char c : value) {
        if (drop_tabs_and_newlines && is_tab_or_newline(c)) {
            continue;
        }
        if (in_set(static_cast<unsigned char>(c), set)) {
            append_percent_encoded(out, static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    return out;
}

std::unexpected<Error> invalid_text(std::string_view what, std::string_view value) {
    return invalid("invalid " + std::string(what) + " \"" + std::string(value) + "\" in pattern");
}

bool is_ascii_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    const auto url = shell::url::parse(std::string(value) + "://dummy.invalid/");
    if (!url) {
        return invalid_text("protocol", value);
    }
    return url->scheme;
}

Result<std::string> canonicalize_username(std::string_view value) {
    return percent_encode(value, EncodeSet::userinfo, false);
}

Result<std::string> canonicalize_password(std::string_view value) {
    return percent_encode(value, EncodeSet::userinfo, false);
}

Result<std::string> canonicalize_hostname(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    // As the URL parser reads a hostname on its own: it ends at a path, query or fragment
    // start; a ':' outside brackets makes the whole value invalid.
    std::string host;
    bool inside_brackets = false;
    for (const char c : value) {
        if (is_tab_or_newline(c)) {
            continue;
        }
        if (c == ':' && !inside_brackets) {
            return invalid_text("hostname", value);
        }
        if (c == '/' || c == '?' || c == '#' || c == '\\') {
            break;
        }
        if (c == '[') {
            inside_brackets = true;
        } else if (c == ']') {
            inside_brackets = false;
        }
        host += c;
    }
    // '@' is a forbidden host code point; inside a full URL it would end the user info.
    if (host.empty() || host.find('@') != std::string::npos) {
        return invalid_text("hostname", value);
    }
    const auto url = shell::url::parse("https://" + host + "/");
    if (!url || !url->host) {
        return invalid_text("hostname", value);
    }
    return *url->host;
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    for (const char c : value) {
        if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
            return invalid_text("IPv6 hostname", value);
        }
        result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

Result<std::string> canonicalize_port(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    // The leading digits count; whatever follows them is ignored, as the port setter does.
    unsigned long port = 0;
    bool any_digit = false;
    for (const char c : value) {
        if (is_tab_or_newline(c)) {
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        any_digit = true;
        port = port * 10 + static_cast<unsigned long>(c - '0');
        if (port > 65535) {
            return invalid_text("port", value);
        }
    }
    if (!any_digit) {
        return invalid_text("port", value);
    }
    if (port == 443) {
        return std::string();
    }
    return std::to_string(port);
}

Result<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    // The path is parsed as the whole path of an https URL. A piece of pattern text need not
    // start with '/': a stand-in first segment "-" keeps the parser from adding a slash or
    // removing a leading dot segment, and is cut off again afterwards. '?', '#' and spaces
    // belong to the path here, so they are encoded before the parser could end the path at
    // them or trim them.
    const bool leading_slash = value.front() == '/';
    std::string path = leading_slash ? "" : "/-";
    for (const char c : value) {
        if (is_tab_or_newline(c)) {
            continue;
        }
        if (c == '?' || c == '#' || static_cast<unsigned char>(c) <= 0x20) {
            append_percent_encoded(path, static_cast<unsigned char>(c));
        } else {
            path += c;
        }
    }
    const auto url = shell::url::parse("https://dummy.invalid" + path);
    if (!url) {
        return invalid_text("pathname", value);
    }
    std::string result = shell::url::pathname(*url);
    if (!leading_slash) {
        result = result.size() >= 2 ? result.substr(2) : std::string();
    }
    return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    // An opaque path (as of "data:text/plain,x") ends at '?' or '#'; a space right before one
    // is encoded, any other character outside printable ASCII too.
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (is_tab_or_newline(c)) {
            continue;
        }
        if (c == '?' || c == '#') {
            break;
        }
        if (c == ' ') {
            std::size_t next = i + 1;
            while (next < value.size() && is_tab_or_newline(value[next])) {
                ++next;
            }
            const bool before_query_or_fragment =
                next < value.size() && (value[next] == '?' || value[next] == '#');
            result += before_query_or_fragment ? "%20" : " ";
            continue;
        }
        if (in_set(static_cast<unsigned char>(c), EncodeSet::c0_control)) {
            append_percent_encoded(result, static_cast<unsigned char>(c));
        } else {
            result += c;
        }
    }
    return result;
}

Result<std::string> canonicalize_search(std::string_view value) {
    return percent_encode(value, EncodeSet::special_query, true);
}

Result<std::string> canonicalize_hash(std::string_view value) {
    return percent_encode(value, EncodeSet::fragment, true);
}

bool is_ipv6_hostname_pattern(std::string_view pattern) {
    if (pattern.size() < 2) {
        return false;
    }
    return pattern[0] == '[' || (pattern[0] == '{' && pattern[1] == '[') ||
           (pattern[0] == '\\' && pattern[1] == '[');
}

}  // namespace shell::url_pattern::detail
