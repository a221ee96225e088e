// Matching of a component's parts against a component value. This does what the URL Pattern
// standard's generated regular expression does for the supported parts, without a regexp engine:
//   fixed text            "text", or "(?:text)?" when optional
//   ':name'               "prefix([^d]+?)suffix", shortest first, d the delimiter
//   '*'                   "prefix(.*)suffix", longest first
// with an optional part tried present before absent. Trying the alternatives in the order a
// backtracking regexp engine does gives the same groups as its regular expression.
// Remembered dead ends (part, position) keep the work polynomial whatever the pattern.
#include <cstdint>
#include <string>
#include <vector>

#include "url_pattern/pattern_parser.h"
#include "url_pattern/url_pattern.h"

namespace shell::url_pattern {
namespace {

struct Matcher {
    const Component& component;
    std::string_view input;
    std::vector<std::size_t> group_of_part;  // group number of each part that is a group
    std::vector<std::optional<std::string_view>> groups;
    std::vector<std::uint8_t> dead_end;  // (part, position) already known not to match

    std::uint8_t& dead_end_at(std::size_t part, std::size_t pos) {
        return dead_end[part * (input.size() + 1) + pos];
    }

    // The group's own value starts at `start`; tries its possible ends in the engine's order.
    bool match_group(std::size_t index, std::size_t start) {
        const Part& part = component.parts[index];
        const std::size_t n = input.size();
        const auto try_end = [&](std::size_t end) {
            if (!input.substr(end).starts_with(part.suffix)) {
                return false;
            }
            groups[group_of_part[index]] = input.substr(start, end - start);
            return match_from(index + 1, end + part.suffix.size());
        };
        if (part.type == PartType::full_wildcard) {
            for (std::size_t end = n + 1; end-- > start;) {
                if (try_end(end)) {
                    return true;
                }
            }
            return false;
        }
        // A segment: one or more characters, none of them the delimiter.
        for (std::size_t end = start + 1; end <= n; ++end) {
            if (component.delimiter != '\0' && input[end - 1] == component.delimiter) {
                return false;
            }
            if (try_end(end)) {
                return true;
            }
        }
        return false;
    }

    bool match_part(std::size_t index, std::size_t pos) {
        const Part& part = component.parts[index];
        const std::string_view lead = part.type == PartType::fixed_text ? part.value : part.prefix;
        if (input.substr(pos).starts_with(lead)) {
            const std::size_t after = pos + lead.size();
            if (part.type == PartType::fixed_text ? match_from(index + 1, after)
                                                  : match_group(index, after)) {
                return true;
            }
        }
        if (part.modifier != Modifier::optional) {
            return false;
        }
        if (part.type != PartType::fixed_text) {
            groups[group_of_part[index]].reset();
        }
        return match_from(index + 1, pos);
    }

    bool match_from(std::size_t index, std::size_t pos) {
        if (index == component.parts.size()) {
            return pos == input.size();
        }
        if (dead_end_at(index, pos) != 0) {
            return false;
        }
        if (match_part(index, pos)) {
            return true;
        }
        dead_end_at(index, pos) = 1;
        return false;
    }
};

}  // namespace

namespace detail {

bool matches_anything(const Component& component) {
    return component.parts.size() == 1 && component.parts[0].type == PartType::full_wildcard &&
           component.parts[0].modifier == Modifier::none && component.parts[0].prefix.empty() &&
           component.parts[0].suffix.empty();
}

}  // namespace detail

bool component_matches(const Component& component, std::string_view input,
                       std::vector<std::optional<std::string>>* groups) {
    const auto& parts = component.parts;
    // The common shapes first: "*", plain text and the empty pattern.
    if (detail::matches_anything(component)) {
        if (groups != nullptr) {
            groups->assign(1, std::string(input));
        }
        return true;
    }
    if (parts.empty() || (parts.size() == 1 && parts[0].type == PartType::fixed_text &&
                          parts[0].modifier == Modifier::none)) {
        const bool equal = parts.empty() ? input.empty() : input == parts[0].value;
        if (equal && groups != nullptr) {
            groups->clear();
        }
        return equal;
    }
    Matcher matcher{component, input, {}, {}, {}};
    std::size_t group = 0;
    for (const Part& part : parts) {
        matcher.group_of_part.push_back(part.type == PartType::fixed_text ? 0 : group++);
    }
    matcher.groups.resize(group);
    matcher.dead_end.assign(parts.size() * (input.size() + 1), 0);
    if (!matcher.match_from(0, 0)) {
        return false;
    }
    if (groups != nullptr) {
        groups->clear();
        for (const auto& value : matcher.groups) {
            groups->push_back(value ? std::optional<std::string>(*value) : std::nullopt);
        }
    }
    return true;
}

}  // namespace shell::url_pattern
