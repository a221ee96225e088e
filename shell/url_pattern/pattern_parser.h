// Parsing one component's pattern string into parts, writing the parts back as normalised
// pattern text, and compiling a component.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "url_pattern/error.h"
#include "url_pattern/url_pattern.h"

namespace shell::url_pattern::detail {

// How ':name' groups behave in a component: the code point a group stops at, and the code
// point taken as a group's automatic prefix (both "" or one ASCII character).
struct Options {
    std::string_view delimiter;
    std::string_view prefix;
};

inline constexpr Options default_options{"", ""};
inline constexpr Options hostname_options{".", ""};
inline constexpr Options pathname_options{"/", "/"};

// Validates and canonicalises a piece of fixed text of the component.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                               EncodingCallback encode);

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

// Parses and checks a component pattern. Regexp parts and repeat modifiers are refused as
// unsupported.
Result<Component> compile_component(std::string_view input, EncodingCallback encode,
                                    const Options& options);

// True when the protocol component matches one of the special schemes (http, https, ws, wss,
// ftp, file): the pathname is then a hierarchical path.
bool matches_special_scheme(const Component& protocol);

// True for a bare "*" component, which matches whatever the value.
bool matches_anything(const Component& component);

// Backslash-escapes the characters that have a meaning in pattern syntax.
std::string escape_pattern_string(std::string_view input);

}  // namespace shell::url_pattern::detail
