// States after the authority: path segments with dot segments resolved, opaque paths, query
// and fragment.
#include <functional>

#include "url/parser.h"

namespace shell::url::detail {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(a[i])) !=
            ascii_lower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The segment is compared as collected, so an encoded dot in either letter case counts too: "%2E"
// is a single dot.
bool is_single_dot(std::string_view s) {
    return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

Step path_start(Parser& p) {
    const char32_t c = p.c();
    if (p.special()) {
        p.state = State::path;
        if (c != '/' && c != '\\') {
            // The driver advances after each step, so stepping back lets the path state read this
            // same code point.
            --p.pointer;
        }
        return Step::next;
    }
    if (start_query_or_fragment(p, c) || c == kEof) {
        return Step::next;
    }
    p.state = State::path;
    if (c != '/') {
        --p.pointer;
    }
    return Step::next;
}

// Takes two steps per segment: one collects its encoded text in path_buffer, the next meets the
// delimiter and stores the segment or resolves it as a dot segment.
Step path(Parser& p) {
    const bool special = p.special();
    const auto ends_segment = [special](char32_t c) {
        return c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\');
    };
    const char32_t c = p.c();
    if (!ends_segment(c)) {
        p.take_run(std::not_fn(ends_segment), [&p](char32_t code_point) {
            percent_encode_append(p.path_buffer, code_point, encode_set::path);
        });
        return Step::next;
    }
    const bool slash = c == '/' || (special && c == '\\');
    std::string& buffer = p.path_buffer;
    if (is_double_dot(buffer)) {
        shorten_path(p.url);
        // With no slash after it, the dot segment still leaves a trailing slash: "/a/b/.."
        // shortens to [a], then gains "", giving "/a/". In "/a/../b" the slash opens the next
        // segment, so nothing is added.
        if (!slash) {
            p.url.path.emplace_back();
        }
    } else if (is_single_dot(buffer)) {
        if (!slash) {
            p.url.path.emplace_back();
        }
    } else {
        // Turns a leading "C|" into "C:", the form shorten_path() recognises when it protects the
        // drive.
        if (p.url.scheme == "file" && p.url.path.empty() && is_windows_drive_letter(buffer)) {
            buffer[1] = ':';
        }
        p.url.path.push_back(std::move(buffer));
    }
    // The move above leaves the buffer's content unspecified, and the dot branches leave it
    // filled; the next segment needs it empty.
    buffer.clear();
    // On a slash this changes nothing, and the state stays at path for the next segment.
    start_query_or_fragment(p, c);
    return Step::next;
}

Step opaque_path(Parser& p) {
    const char32_t c = p.c();
    if (start_query_or_fragment(p, c) || c == kEof) {
        return Step::next;
    }
    if (c == ' ') {
        // A space right before the query or fragment is encoded, so that it survives
        // serialising and parsing again.
        const char32_t next = p.remaining();
        // Looks one code point ahead, so in "a  ?" the first space stays and the second becomes
        // "%20".
        p.url.opaque_path += (next == '?' || next == '#') ? "%20" : " ";
    } else {
        const auto ordinary = [](char32_t x) {
            return x != kEof && x != '?' && x != '#' && x != ' ';
        };
        // take_run() takes the current code point untested; the checks above have ruled out a
        // delimiter or space. Runs stop before each space so that the branch above sees it.
        p.take_run(ordinary, [&p](char32_t code_point) {
            percent_encode_append(p.url.opaque_path, code_point, encode_set::c0_control);
        });
    }
    return Step::next;
}

Step query(Parser& p) {
    const char32_t c = p.c();
    if (c == '#') {
        p.url.fragment = "";
        p.state = State::fragment;
    } else if (c != kEof) {
        // The query is UTF-8, so encoding code point by code point equals encoding the
        // whole buffer at the end.
        const AsciiSet& set = p.special() ? encode_set::special_query : encode_set::query;
        std::string& query = *p.url.query;
        // A lower bound, since encoding can lengthen the text. The pointer is inside the input
        // here, so the subtraction can't wrap.
        query.reserve(p.input.size() - static_cast<std::size_t>(p.pointer));
        p.take_run([](char32_t x) { return x != kEof && x != '#'; },
                   [&](char32_t code_point) { percent_encode_append(query, code_point, set); });
    }
    return Step::next;
}

Step fragment(Parser& p) {
    // A further '#' is ordinary text, so one run reaches the end of input.
    if (p.c() != kEof) {
        std::string& fragment = *p.url.fragment;
        p.take_run([](char32_t x) { return x != kEof; },
                   [&](char32_t code_point) {
                       percent_encode_append(fragment, code_point, encode_set::fragment);
                   });
    }
    return Step::next;
}

}  // namespace

// Also replaces a query copied from the base.
bool start_query_or_fragment(Parser& p, char32_t c) {
    if (c == '?') {
        p.url.query = "";
        p.state = State::query;
    } else if (c == '#') {
        p.url.fragment = "";
        p.state = State::fragment;
    } else {
        return false;
    }
    return true;
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
           (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter pair must end there: "C:/x" and "C|" match, "C:x" doesn't. at() yields EOF past the
// end, so short input needs no length check.
bool starts_with_windows_drive_letter(const Parser& p) {
    const char32_t first = p.at(p.pointer);
    const char32_t second = p.at(p.pointer + 1);
    if (!is_ascii_alpha(first) || (second != ':' && second != '|')) {
        return false;
    }
    const char32_t third = p.at(p.pointer + 2);
    return third == kEof || third == '/' || third == '\\' || third == '?' || third == '#';
}

void shorten_path(Url& url) {
    if (url.scheme == "file" && url.path.size() == 1 &&
        is_normalized_windows_drive_letter(url.path.front())) {
        return;
    }
    if (!url.path.empty()) {
        url.path.pop_back();
    }
}

Step path_states(Parser& p) {
    switch (p.state) {
        case State::path_start:
            return path_start(p);
        case State::path:
            return path(p);
        case State::opaque_path:
            return opaque_path(p);
        case State::query:
            return query(p);
        default:
            return fragment(p);
    }
}

}  // namespace shell::url::detail
