// The basic URL parser's state machine: its states and the record every state works on.
#pragma once

#include <cstddef>
#include <string>

#include "url/internal.h"
#include "url/url.h"

namespace shell::url::detail {

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// What a state's step tells the driver: go on to the next code point, or stop with failure.
enum class Step { next, failure };

struct Parser {
    std::u32string input;  // trimmed, without tabs and newlines
    std::ptrdiff_t pointer = 0;
    State state = State::scheme_start;
    const Url* base = nullptr;
    Url url;
    std::u32string buffer;    // scheme, authority, host and port text
    std::string path_buffer;  // the path segment being read, already percent-encoded
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    bool is_special = false;  // of url.scheme, kept in step by set_scheme()

    char32_t c() const { return at(pointer); }
    char32_t at(std::ptrdiff_t i) const {
        return i >= 0 && i < static_cast<std::ptrdiff_t>(input.size())
                   ? input[static_cast<std::size_t>(i)]
                   : kEof;
    }
    // The code point `offset` places after the current one, EOF past the end.
    char32_t remaining(std::ptrdiff_t offset = 0) const { return at(pointer + 1 + offset); }
    bool special() const { return is_special; }
    // Hands the current code point and every following one that `ordinary` accepts to
    // `take`, leaving the pointer on the last one taken: a state that only collects code
    // points then costs one step for a whole run.
    template <class Ordinary, class Take>
    void take_run(Ordinary ordinary, Take take) {
        while (true) {
            take(c());
            if (!ordinary(remaining())) {
                return;
            }
            ++pointer;
        }
    }
    // Appends the current code point and the `ordinary` ones after it to the buffer.
    template <class Ordinary>
    void buffer_run(Ordinary ordinary) {
        std::ptrdiff_t last = pointer;
        while (ordinary(at(last + 1))) {
            ++last;
        }
        buffer.append(input, static_cast<std::size_t>(pointer),
                      static_cast<std::size_t>(last - pointer + 1));
        pointer = last;
    }
    void set_scheme(std::string scheme) {
        url.scheme = std::move(scheme);
        is_special = shell::url::is_special(url.scheme);
    }
};

// The steps of each group of states; each handles the parser's current code point.
Step scheme_states(Parser& p);
Step authority_states(Parser& p);
Step file_states(Parser& p);
Step path_states(Parser& p);

// Helpers shared by the groups.
// A '?' starts an empty query and a '#' an empty fragment; false when `c` is neither.
bool start_query_or_fragment(Parser& p, char32_t c);
void shorten_path(Url& url);
bool is_windows_drive_letter(std::string_view s);
bool is_normalized_windows_drive_letter(std::string_view s);
// Whether the input from `pointer` on starts with a Windows drive letter.
bool starts_with_windows_drive_letter(const Parser& p);

}  // namespace shell::url::detail
