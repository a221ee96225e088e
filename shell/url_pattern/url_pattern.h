// URL patterns in the constructor-string form ("https://*.example.com/:section/*"), one compiled
// pattern per URL component, matched against parsed URLs.
//
// Supported pattern syntax: literal text, '*' wildcards, ':name' groups, '{...}' groupings and
// the '?' (optional) modifier. Custom regular expressions "(...)" and the repeat modifiers
// '*' and '+' after a group are refused with an error text.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace shell::url_pattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class Modifier { none, optional, zero_or_more, one_or_more };

// One piece of a parsed component pattern: fixed text, or a matching group with an optional
// fixed prefix and suffix.
struct Part {
    PartType type = PartType::fixed_text;
    std::string value;  // the text of a fixed-text part; the expression of a regexp part
    Modifier modifier = Modifier::none;
    std::string name;  // group name ("0", "1", ... for unnamed groups)
    std::string prefix;
    std::string suffix;
};

// The compiled pattern of one URL component.
struct Component {
    std::string pattern;      // normalised pattern text, as the pattern reports it
    std::vector<Part> parts;  // the matcher
    char delimiter = '\0';    // what a ':name' group stops at: '/', '.' or nothing ('\0')
    std::vector<std::string> group_names;  // one per matching group, in order
};

// Pattern text per component, as a constructor string names them; a component it does not
// name is absent.
struct PatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> base_url;
};

struct UrlPattern {
    Component protocol;
    Component username;
    Component password;
    Component hostname;
    Component port;
    Component pathname;
    Component search;
    Component hash;
};

// Compiles a constructor string. Components the string does not name get the standard's
// defaults: username and password match anything, the port is the default port when a host is
// named, and later components (pathname, search, hash) match anything.
std::expected<UrlPattern, std::string> compile(std::string_view constructor_string);

// The same for a relative constructor string ("/app/*", "?q=:v") resolved against `base_url`.
std::expected<UrlPattern, std::string> compile(std::string_view constructor_string,
                                               std::string_view base_url);

// Splits a constructor string into the pattern text of its components, without compiling them.
std::expected<PatternInit, std::string> parse_constructor_string(std::string_view input);

// Compiles the components of `init`; what it leaves out is filled in as for a constructor
// string (from its base URL, else wildcards).
std::expected<UrlPattern, std::string> compile(const PatternInit& init);

// True when every component of `url` matches.
bool matches(const UrlPattern& pattern, const shell::url::Url& url);

// Matches one component against its serialised value; on success fills `groups` (when given)
// with one entry per group name, std::nullopt for a group of an absent optional part.
bool component_matches(const Component& component, std::string_view input,
                       std::vector<std::optional<std::string>>* groups = nullptr);

}  // namespace shell::url_pattern
