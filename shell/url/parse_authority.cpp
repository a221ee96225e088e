// Authority states: user information, host and port, and the file scheme's host.
#include "url/parser.h"

namespace shell::url::detail {

namespace {

// Reads the part of a URL between the scheme and the path, one state function per step, all
// working on the shared Parser. Text gathers in the buffer until a delimiter shows what it was; it
// is then stored in the URL and the buffer is emptied. The pointer moves on by one after each
// step, so a state that wants its successor to see the same character steps back first. Ordinary
// URLs go from authority to host, then perhaps port, while file URLs go through file, file_slash
// and file_host; both end in a path state.
bool ends_authority(const Parser& p, char32_t c) {
    return c == kEof || c == '/' || c == '?' || c == '#' || (p.special() && c == '\\');
}

// Parses the buffer as the URL's host and moves on to `next`; false when it is no valid host.
bool take_host(Parser& p, State next) {
    // The buffer and state change only when parsing succeeds. A scheme that is not special gets an
    // opaque host.
    auto host = parse_host(p.buffer, !p.special());
    if (!host) {
        return false;
    }
    p.url.host = std::move(*host);
    p.buffer.clear();
    p.state = next;
    return true;
}

Step authority(Parser& p) {
    const char32_t c = p.c();
    if (c == '@') {
        // Everything up to the last '@' is user information; earlier ones are data.
        if (p.at_sign_seen) {
            // The earlier '@' turned out to be data, so it is put back in escaped form: "a@b@h"
            // gives the user name "a%40b". The userinfo set does not contain '%', so the escape
            // survives the loop below.
            p.buffer.insert(0, U"%40");
        }
        p.at_sign_seen = true;
        for (char32_t code_point : p.buffer) {
            // Only the first ':' separates name from password; later ones are encoded into the
            // password, so "u:p:q@" gives "p%3Aq".
            if (code_point == ':' && !p.password_token_seen) {
                p.password_token_seen = true;
                continue;
            }
            std::string& target = p.password_token_seen ? p.url.password : p.url.username;
            percent_encode_append(target, code_point, encode_set::userinfo);
        }
        p.buffer.clear();
    } else if (ends_authority(p, c)) {
        // User information must be followed by a host, so "user@/" fails.
        if (p.at_sign_seen && p.buffer.empty()) {
            return Step::failure;
        }
        // Read the text after the user information again, as the host.
        p.pointer -= static_cast<std::ptrdiff_t>(p.buffer.size()) + 1;
        p.buffer.clear();
        p.state = State::host;
    } else {
        p.buffer_run([&p](char32_t x) { return x != '@' && !ends_authority(p, x); });
    }
    return Step::next;
}

Step host(Parser& p) {
    const char32_t c = p.c();
    // Colons inside the brackets belong to an IPv6 address and must not start the port.
    if (c == ':' && !p.inside_brackets) {
        if (p.buffer.empty() || !take_host(p, State::port)) {
            return Step::failure;
        }
    } else if (ends_authority(p, c)) {
        // Step back so that path_start reads the delimiter itself.
        --p.pointer;
        if ((p.special() && p.buffer.empty()) || !take_host(p, State::path_start)) {
            return Step::failure;
        }
    } else if (c == '[' || c == ']') {
        p.inside_brackets = c == '[';
        p.buffer.push_back(c);
    } else {
        const auto ordinary = [&p](char32_t x) {
            return x != ':' && x != '[' && x != ']' && !ends_authority(p, x);
        };
        p.buffer_run(ordinary);
    }
    return Step::next;
}

Step port(Parser& p) {
    const char32_t c = p.c();
    if (is_ascii_digit(c)) {
        p.buffer.push_back(c);
        return Step::next;
    }
    if (!ends_authority(p, c)) {
        return Step::failure;
    }
    // An empty port, as in "h:/", is accepted and leaves the URL's port alone.
    if (!p.buffer.empty()) {
        std::uint32_t value = 0;
        for (char32_t digit : p.buffer) {
            value = value * 10 + (digit - '0');
            // Checked at each digit, so the value cannot overflow however long the input is;
            // leading zeros do no harm.
            if (value > 65535) {
                return Step::failure;
            }
        }
        const auto number = static_cast<std::uint16_t>(value);
        // The scheme's default port is stored as no port, so both spellings give the same URL.
        if (default_port(p.url.scheme) == number) {
            p.url.port.reset();
        } else {
            p.url.port = number;
        }
        p.buffer.clear();
    }
    p.state = State::path_start;
    --p.pointer;
    return Step::next;
}

Step file(Parser& p) {
    const char32_t c = p.c();
    p.set_scheme("file");
    p.url.host = "";
    if (c == '/' || c == '\\') {
        p.state = State::file_slash;
        return Step::next;
    }
    if (p.base == nullptr || p.base->scheme != "file") {
        p.state = State::path;
        --p.pointer;
        return Step::next;
    }
    p.url.host = p.base->host;
    p.url.path = p.base->path;
    p.url.query = p.base->query;
    if (start_query_or_fragment(p, c) || c == kEof) {
        return Step::next;
    }
    // The input brings a path of its own, so the base's query no longer applies.
    p.url.query.reset();
    if (!starts_with_windows_drive_letter(p)) {
        shorten_path(p.url);
    } else {
        // A drive letter in the input replaces the whole base path.
        p.url.path.clear();
    }
    p.state = State::path;
    --p.pointer;
    return Step::next;
}

Step file_slash(Parser& p) {
    const char32_t c = p.c();
    if (c == '/' || c == '\\') {
        p.state = State::file_host;
        return Step::next;
    }
    if (p.base != nullptr && p.base->scheme == "file") {
        p.url.host = p.base->host;
        if (!starts_with_windows_drive_letter(p) && !p.base->path.empty() &&
            is_normalized_windows_drive_letter(p.base->path.front())) {
            p.url.path.push_back(p.base->path.front());
        }
    }
    p.state = State::path;
    --p.pointer;
    return Step::next;
}

Step file_host(Parser& p) {
    const char32_t c = p.c();
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
        p.buffer.push_back(c);
        return Step::next;
    }
    --p.pointer;
    const std::string text = utf8_encode(p.buffer);
    if (is_windows_drive_letter(text)) {
        // "file://C:/" names a drive, not a host; the letter becomes the first segment.
        p.path_buffer = text;
        p.buffer.clear();
        p.state = State::path;
    } else if (p.buffer.empty()) {
        p.url.host = "";
        p.state = State::path_start;
    } else {
        if (!take_host(p, State::path_start)) {
            return Step::failure;
        }
        // Compares the parsed host, not the raw text; localhost is stored as the empty host.
        if (p.url.host == "localhost") {
            p.url.host->clear();
        }
    }
    return Step::next;
}

}  // namespace

Step authority_states(Parser& p) {
    switch (p.state) {
        case State::authority:
            return authority(p);
        case State::host:
            return host(p);
        // The caller must pass only the authority, host and port states, as any other would be
        // handled as a port.
        default:
            return port(p);
    }
}

Step file_states(Parser& p) {
    switch (p.state) {
        case State::file:
            return file(p);
        case State::file_slash:
            return file_slash(p);
        default:
            return file_host(p);
    }
}

}  // namespace shell::url::detail
