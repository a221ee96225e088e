// The error of the pattern compiler: its text, and whether the pattern was refused only for
// using syntax this implementation leaves out (custom regular expressions, repeat modifiers).
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace shell::url_pattern::detail {

struct Error {
    std::string message;
    bool unsupported = false;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> invalid(std::string message) {
    return std::unexpected(Error{std::move(message), false});
}

inline std::unexpected<Error> unsupported(std::string message) {
    return std::unexpected(Error{std::move(message), true});
}

}  // namespace shell::url_pattern::detail
