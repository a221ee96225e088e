// Serialising a URL and its components, as the URL API's attributes give them, and origins.
#include "url/url.h"

namespace shell::url {

namespace {

// Each segment brings its own leading slash: [] gives "", [""] gives "/", and ["a", ""] gives
// "/a/".
std::string path_string(const Url& url) {
    if (url.has_opaque_path) {
        return url.opaque_path;
    }
    std::string out;
    for (const std::string& segment : url.path) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string port_suffix(const Url& url) {
    return url.port ? ":" + std::to_string(*url.port) : std::string{};
}

}  // namespace

// Compares exactly, so the scheme must already be lower-case, as the parser stores it.
bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
           scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    // "file" ends up here too: it is special but has no default port.
    return std::nullopt;
}

std::string href(const Url& url) {
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        // A password without a username still needs the separator, as in ":pw@".
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out += ":" + url.password;
            }
            out.push_back('@');
        }
        out += *url.host;
        out += port_suffix(url);
    } else if (!url.has_opaque_path && url.path.size() > 1 && url.path.front().empty()) {
        // Without this, a path starting "//" would read back as a host.
        out += "/.";
    }
    out += path_string(url);
    if (url.query) {
        out += "?" + *url.query;
    }
    if (url.fragment) {
        out += "#" + *url.fragment;
    }
    return out;
}

std::string protocol(const Url& url) {
    return url.scheme + ":";
}
std::string username(const Url& url) {
    return url.username;
}
std::string password(const Url& url) {
    return url.password;
}

std::string host(const Url& url) {
    return url.host ? *url.host + port_suffix(url) : std::string{};
}

std::string hostname(const Url& url) {
    return url.host.value_or("");
}
std::string port(const Url& url) {
    return url.port ? std::to_string(*url.port) : std::string{};
}
std::string pathname(const Url& url) {
    return path_string(url);
}

// Unlike href(), gives "" for an empty query, so "?" alone can't be told from no query here.
std::string search(const Url& url) {
    return url.query && !url.query->empty() ? "?" + *url.query : std::string{};
}

std::string hash(const Url& url) {
    return url.fragment && !url.fragment->empty() ? "#" + *url.fragment : std::string{};
}

std::string origin(const Url& url) {
    const std::string& scheme = url.scheme;
    if (scheme == "blob") {
        // A blob URL made by a page carries the origin of the URL in its path.
        const auto inner = parse(path_string(url));
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) {
            return origin(*inner);
        }
        return "null";
    }
    if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
        scheme == "ftp") {
        return scheme + "://" + url.host.value_or("") + port_suffix(url);
    }
    return "null";
}

}  // namespace shell::url
