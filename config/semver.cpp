#include "config/semver.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace config {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view s, std::string_view what) {
    if (!is_digits(s)) {
        return std::unexpected("invalid " + std::string(what) + " number \"" + std::string(s) +
                               "\"");
    }
    if (s.size() > 1 && s.front() == '0') {
        return std::unexpected(std::string(what) + " number has a leading zero");
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) {
        return std::unexpected(std::string(what) + " number is too large");
    }
    return value;
}

std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view s,
                                                                       bool numeric_rules) {
    std::vector<std::string> out;
    while (true) {
        auto dot = s.find('.');
        std::string_view part = s.substr(0, dot);
        if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) {
            return std::unexpected("invalid identifier \"" + std::string(part) + "\"");
        }
        if (numeric_rules && is_digits(part) && part.size() > 1 && part.front() == '0') {
            return std::unexpected("numeric pre-release identifier has a leading zero");
        }
        out.emplace_back(part);
        if (dot == std::string_view::npos) {
            return out;
        }
        s.remove_prefix(dot + 1);
    }
}

// Numeric identifiers compare as numbers and rank below alphanumeric ones.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    bool a_num = is_digits(a);
    bool b_num = is_digits(b);
    if (a_num && b_num) {
        if (a.size() != b.size()) {
            return a.size() <=> b.size();
        }
        return a.compare(b) <=> 0;
    }
    if (a_num != b_num) {
        return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(),
                                                  compare_identifier);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) {
            out += '.';
        }
        out += part;
    }
    return out;
}

}  // namespace

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        c != 0) {
        return c;
    }
    // A version without pre-release identifiers ranks above any with them.
    if (a.pre.empty() != b.pre.empty()) {
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (auto c = compare_lists(a.pre, b.pre); c != 0) {
        return c;
    }
    return compare_lists(a.build, b.build);
}

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
    SemVer version;
    std::string_view rest = text;
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        auto build = parse_identifiers(rest.substr(plus + 1), false);
        if (!build) {
            return std::unexpected("build metadata: " + build.error());
        }
        version.build = std::move(*build);
        rest = rest.substr(0, plus);
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        auto pre = parse_identifiers(rest.substr(dash + 1), true);
        if (!pre) {
            return std::unexpected("pre-release: " + pre.error());
        }
        version.pre = std::move(*pre);
        rest = rest.substr(0, dash);
    }
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    const char* names[] = {"major", "minor", "patch"};
    for (int i = 0; i < 3; ++i) {
        auto dot = i < 2 ? rest.find('.') : std::string_view::npos;
        if (i < 2 && dot == std::string_view::npos) {
            return std::unexpected("\"" + std::string(text) + "\" is not MAJOR.MINOR.PATCH");
        }
        auto number = parse_number(rest.substr(0, dot), names[i]);
        if (!number) {
            return std::unexpected(number.error());
        }
        *fields[i] = *number;
        rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
    }
    return version;
}

std::string to_string(const SemVer& version) {
    std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                      std::to_string(version.patch);
    if (!version.pre.empty()) {
        out += "-" + joined(version.pre);
    }
    if (!version.build.empty()) {
        out += "+" + joined(version.build);
    }
    return out;
}

}  // namespace config
