// Matching of a component's parts against a component value. This does what the URL Pattern
// standard's generated regular expression does for the supported parts, without a regexp engine:
//   fixed text            "text", or "(?:text)?" when optional
//   ':name'               "prefix([^d]+?)suffix", shortest first, d the delimiter
//   '*'                   "prefix(.*)suffix", longest first
// with an optional part tried present before absent. Trying the alternatives in the order a
// backtracking regexp engine does gives the same groups as its regular expression.
// Remembered dead ends (part, position) keep the work polynomial whatever the pattern.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "url_pattern/pattern_parser.h"
#include "url_pattern/url_pattern.h"

namespace shell::url_pattern {
namespace {

// Group values are recorded only when the caller asks for them (`groups` not null).
struct Matcher {
    const Component& component;
    std::string_view input;
    std::optional<std::string_view>* groups;
    std::uint8_t* dead_end;  // (part, position) already known not to match

    std::uint8_t& dead_end_at(std::size_t part, std::size_t pos) {
        return dead_end[part * (input.size() + 1) + pos];
    }

    void record(std::size_t group, std::optional<std::string_view> value) {
        if (groups != nullptr) {
            groups[group] = value;
        }
    }

    // The length of what parts `index` and after match when they are all plain fixed text.
    std::optional<std::size_t> fixed_tail_length(std::size_t index) const {
        std::size_t length = 0;
        for (; index < component.parts.size(); ++index) {
            const Part& part = component.parts[index];
            if (part.type != PartType::fixed_text || part.modifier != Modifier::none) {
                return std::nullopt;
            }
            length += part.value.size();
        }
        return length;
    }

    // The group's own value starts at `start`; tries its possible ends in the engine's order.
    bool match_group(std::size_t index, std::size_t group, std::size_t start) {
        const Part& part = component.parts[index];
        const std::size_t n = input.size();
        const auto try_end = [&](std::size_t end) {
            if (!input.substr(end).starts_with(part.suffix)) {
                return false;
            }
            record(group, input.substr(start, end - start));
            return match_from(index + 1, group + 1, end + part.suffix.size());
        };
        const auto segment_can_end_at = [&](std::size_t end) {
            return component.delimiter == '\0' ||
                   input.substr(start, end - start).find(component.delimiter) ==
                       std::string_view::npos;
        };
        // Followed by fixed text only ("*.example.com"): the one end that leaves room for it.
        if (const auto tail = fixed_tail_length(index + 1)) {
            const std::size_t rest = *tail + part.suffix.size();
            if (rest > n - start) {
                return false;
            }
            const std::size_t end = n - rest;
            if (part.type == PartType::segment_wildcard &&
                (end == start || !segment_can_end_at(end))) {
                return false;
            }
            return try_end(end);
        }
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

    // `group` is the number of the first group at or after part `index`.
    bool match_part(std::size_t index, std::size_t group, std::size_t pos) {
        const Part& part = component.parts[index];
        const bool is_group = part.type != PartType::fixed_text;
        const std::string_view lead = is_group ? part.prefix : part.value;
        if (input.substr(pos).starts_with(lead)) {
            const std::size_t after = pos + lead.size();
            if (is_group ? match_group(index, group, after) : match_from(index + 1, group, after)) {
                return true;
            }
        }
        if (part.modifier != Modifier::optional) {
            return false;
        }
        if (is_group) {
            record(group, std::nullopt);
            return match_from(index + 1, group + 1, pos);
        }
        return match_from(index + 1, group, pos);
    }

    bool match_from(std::size_t index, std::size_t group, std::size_t pos) {
        if (index == component.parts.size()) {
            return pos == input.size();
        }
        if (dead_end_at(index, pos) != 0) {
            return false;
        }
        if (match_part(index, group, pos)) {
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
    // The dead-end table lives on the stack for the usual short values.
    const std::size_t table_size = parts.size() * (input.size() + 1);
    std::array<std::uint8_t, 1024> small_table;
    std::vector<std::uint8_t> large_table;
    std::uint8_t* table = small_table.data();
    if (table_size > small_table.size()) {
        large_table.resize(table_size);
        table = large_table.data();
    }
    std::fill_n(table, table_size, std::uint8_t{0});
    std::vector<std::optional<std::string_view>> values;
    if (groups != nullptr) {
        values.resize(component.group_names.size());
    }
    Matcher matcher{component, input, groups != nullptr ? values.data() : nullptr, table};
    if (!matcher.match_from(0, 0, 0)) {
        return false;
    }
    if (groups != nullptr) {
        groups->clear();
        for (const auto& value : values) {
            groups->push_back(value ? std::optional<std::string>(*value) : std::nullopt);
        }
    }
    return true;
}

}  // namespace shell::url_pattern
