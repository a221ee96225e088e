// Semantic versions (semver.org 2.0.0): parsing and precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // pre-release identifiers, empty when none
    std::vector<std::string> build;  // build metadata identifiers, empty when none

    bool operator==(const SemVer&) const = default;
};

// Precedence as semver defines it; build metadata, which has no precedence, breaks ties last
// so that the ordering agrees with ==.
std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]"; the error names what is wrong.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

std::string to_string(const SemVer& version);

}  // namespace config
