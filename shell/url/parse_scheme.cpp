// States from the start of the input up to the authority: the scheme, and which parts come
// from the base URL for relative input.
#include "url/parser.h"

namespace shell::url::detail {

namespace {

// Anything but a letter can't open a scheme, so the pointer steps back and no_scheme() reads the
// same code point. Empty input takes this way too and can then resolve to the base.
Step scheme_start(Parser& p) {
    if (is_ascii_alpha(p.c())) {
        p.buffer.push_back(ascii_lower(p.c()));
        p.state = State::scheme;
    } else {
        p.state = State::no_scheme;
        --p.pointer;
    }
    return Step::next;
}

Step scheme(Parser& p) {
    const char32_t c = p.c();
    if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
        p.buffer.push_back(ascii_lower(c));
        return Step::next;
    }
    if (c != ':') {
        // Not a scheme after all: read the input again as relative.
        p.buffer.clear();
        p.state = State::no_scheme;
        // The driver's increment brings this to 0. In "a/b" the '/' shows that "a" was no scheme,
        // and reading restarts at 'a'.
        p.pointer = -1;
        return Step::next;
    }
    // Must precede the special() tests below, which read the flag that set_scheme() updates.
    p.set_scheme(utf8_encode(p.buffer));
    p.buffer.clear();
    if (p.url.scheme == "file") {
        p.state = State::file;
    } else if (p.special() && p.base != nullptr && p.base->scheme == p.url.scheme) {
        p.state = State::special_relative_or_authority;
    } else if (p.special()) {
        p.state = State::special_authority_slashes;
    } else if (p.remaining() == '/') {
        p.state = State::path_or_authority;
        ++p.pointer;
    } else {
        p.url.has_opaque_path = true;
        p.state = State::opaque_path;
    }
    return Step::next;
}

Step no_scheme(Parser& p) {
    const Url* base = p.base;
    // A base with an opaque path has no segments to resolve against, so it accepts just a
    // fragment: "#x" on "mailto:a" gives "mailto:a#x", while "x" or empty input fails.
    if (base == nullptr || (base->has_opaque_path && p.c() != '#')) {
        return Step::failure;
    }
    if (base->has_opaque_path) {
        p.set_scheme(base->scheme);
        p.url.has_opaque_path = true;
        p.url.opaque_path = base->opaque_path;
        p.url.query = base->query;
        p.url.fragment = "";
        p.state = State::fragment;
    } else {
        p.state = base->scheme == "file" ? State::file : State::relative;
        --p.pointer;
    }
    return Step::next;
}

void copy_authority(Url& url, const Url& base) {
    url.username = base.username;
    url.password = base.password;
    url.host = base.host;
    url.port = base.port;
}

// Needs a base, which scheme() and no_scheme() check before taking this route. Fills in the base's
// parts, then drops those the input replaces.
Step relative(Parser& p) {
    const Url& base = *p.base;
    const char32_t c = p.c();
    p.set_scheme(base.scheme);
    if (c == '/' || (p.special() && c == '\\')) {
        p.state = State::relative_slash;
        return Step::next;
    }
    copy_authority(p.url, base);
    p.url.path = base.path;
    p.url.query = base.query;
    // Empty input keeps the base's path and query but not its fragment; "?y" replaces the query
    // and keeps the path.
    if (start_query_or_fragment(p, c) || c == kEof) {
        return Step::next;
    }
    // A new path discards the base's query and last segment: "c" on "/a/b?q" gives "/a/c".
    p.url.query.reset();
    shorten_path(p.url);
    p.state = State::path;
    --p.pointer;
    return Step::next;
}

// Two slashes name a new authority. After one, the base's authority is copied here, because
// relative() returned before copying it, and the path starts empty.
Step relative_slash(Parser& p) {
    const char32_t c = p.c();
    if (p.special() && (c == '/' || c == '\\')) {
        p.state = State::special_authority_ignore_slashes;
    } else if (c == '/') {
        p.state = State::authority;
    } else {
        copy_authority(p.url, *p.base);
        p.state = State::path;
        --p.pointer;
    }
    return Step::next;
}

}  // namespace

Step scheme_states(Parser& p) {
    switch (p.state) {
        case State::scheme_start:
            return scheme_start(p);
        case State::scheme:
            return scheme(p);
        case State::no_scheme:
            return no_scheme(p);
        case State::special_relative_or_authority:
            if (p.c() == '/' && p.remaining() == '/') {
                p.state = State::special_authority_ignore_slashes;
                ++p.pointer;
            } else {
                p.state = State::relative;
                // Rereads the code point after the colon, so "https:/x" on an https base is
                // handled by relative() as "/x".
                --p.pointer;
            }
            return Step::next;
        case State::path_or_authority:
            if (p.c() == '/') {
                p.state = State::authority;
            } else {
                p.state = State::path;
                --p.pointer;
            }
            return Step::next;
        case State::relative:
            return relative(p);
        case State::relative_slash:
            return relative_slash(p);
        case State::special_authority_slashes:
            // Both branches lead to the same state; missing slashes are tolerated, so "https:h"
            // still has host h.
            p.state = State::special_authority_ignore_slashes;
            if (p.c() == '/' && p.remaining() == '/') {
                ++p.pointer;
            } else {
                --p.pointer;
            }
            return Step::next;
        case State::special_authority_ignore_slashes:
            if (p.c() != '/' && p.c() != '\\') {
                p.state = State::authority;
                --p.pointer;
            }
            return Step::next;
        default:
            return Step::failure;
    }
}

}  // namespace shell::url::detail
