/*
 * Builds, writes and strictly parses the stored sign-in record. Parsing goes from text to a JSON
 * value, then through from_object or from_values, which settle presence, types and number ranges.
 * The version and the character and length rules come last, in one place for both input shapes.
 * create applies the same id and token rules, and to_json relies on them, since it puts both
 * strings between quotes unescaped.
 */
#include "signin/record.h"

#include <array>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "signin/dir.h"

namespace signin {
namespace {

using nlohmann::json;

// The size of this list is also the length an array record must have, and its order is the order
// in which from_values takes the elements.
constexpr std::array<std::string_view, 4> kFields = {"v", "user_id", "refresh_token", "updated_at"};

// Plain range tests keep the result independent of the locale, and bytes outside ASCII never count
// as letters.
bool is_ascii_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_field(const std::string& key) {
    for (auto field : kFields) {
        if (key == field) {
            return true;
        }
    }
    return false;
}

// The JSON value as an integer in [low, high]; floats, booleans and out-of-range values fail.
template <typename Int>
std::optional<Int> integer_in_range(const json& value) {
    // is_number_integer is true for unsigned values too, so this test comes first. A value too
    // large must fail here: 2^63 read as a signed 64-bit number would turn negative. For
    // std::uint8_t, 255 passes and 256 gives none.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            return static_cast<Int>(n);
        }
    } else if (value.is_number_integer()) {
        // The parser stores numbers without a minus sign as unsigned, so parsed text gets here
        // with one. -1 fails for std::uint8_t, whose minimum is 0, and passes for std::int64_t.
        const auto n = value.get<std::int64_t>();
        if (n >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
            (n < 0 || static_cast<std::uint64_t>(n) <=
                          static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))) {
            return static_cast<Int>(n);
        }
    }
    return std::nullopt;
}

// The four values in field order as a record; the text rules are checked by the caller.
std::optional<SharedRecord> from_values(const json& v, const json& user_id,
                                        const json& refresh_token, const json& updated_at) {
    auto version = integer_in_range<std::uint8_t>(v);
    auto stamp = integer_in_range<std::int64_t>(updated_at);
    if (!version || !stamp || !user_id.is_string() || !refresh_token.is_string()) {
        return std::nullopt;
    }
    return SharedRecord{*version, user_id.get<std::string>(), refresh_token.get<std::string>(),
                        *stamp};
}

std::optional<SharedRecord> from_object(const json& object) {
    // With presence checked first, the at() calls below cannot throw for a missing key.
    for (auto field : kFields) {
        if (!object.contains(field)) {
            return std::nullopt;
        }
    }
    return from_values(object.at("v"), object.at("user_id"), object.at("refresh_token"),
                       object.at("updated_at"));
}

}  // namespace

bool has_bad_token_char(std::string_view text) {
    for (char c : text) {
        // A NUL, a quote, a backslash or a byte of a multi-byte character is in neither set and so
        // counts as bad.
        if (!is_ascii_alnum(c) && std::string_view("+-./=_~").find(c) == std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool is_valid_user_id(std::string_view user_id) {
    if (user_id.empty() || user_id.size() > 64) {
        return false;
    }
    for (char c : user_id) {
        if (!is_ascii_alnum(c) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

bool is_valid_refresh_token(std::string_view token) {
    return token.size() >= 16 && token.size() <= 4096 && !has_bad_token_char(token);
}

std::optional<SharedRecord> SharedRecord::create(std::string_view user_id,
                                                 std::string_view refresh_token) {
    if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) {
        return std::nullopt;
    }
    return SharedRecord{1, std::string(user_id), std::string(refresh_token), now_ms()};
}

std::string SharedRecord::to_json() const {
    // Written by hand to fix the key order; valid ids and tokens need no escaping.
    return R"({"v":)" + std::to_string(v) + R"(,"user_id":")" + user_id + R"(","refresh_token":")" +
           refresh_token + R"(","updated_at":)" + std::to_string(updated_at) + "}";
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
    // nlohmann keeps the last of repeated keys without a word, so the parser callback watches
    // the record's own keys on the top level and marks a repetition.
    std::set<std::string> seen;
    bool repeated = false;
    auto watch_keys = [&](int depth, json::parse_event_t event, json& parsed) {
        // Keys of the outermost object arrive at depth 1, so a "v" inside a nested value is not
        // counted. With {"v":1,"v":1} the second insert fails and marks the repetition, even
        // though the values agree.
        if (event == json::parse_event_t::key && depth == 1 && parsed.is_string()) {
            const auto& key = parsed.get_ref<const std::string&>();
            if (is_field(key) && !seen.insert(key).second) {
                repeated = true;
            }
        }
        // Returning false would drop the element from the result; the callback only observes.
        return true;
    };
    const json value =
        json::parse(text.begin(), text.end(), watch_keys, /*allow_exceptions=*/false);
    // Without exceptions, malformed or empty text comes back as a discarded value.
    if (value.is_discarded() || repeated) {
        return std::nullopt;
    }

    std::optional<SharedRecord> record;
    if (value.is_object()) {
        record = from_object(value);
    } else if (value.is_array() && value.size() == kFields.size()) {
        record = from_values(value[0], value[1], value[2], value[3]);
    }
    // `record` is empty for a scalar, an array of another length or a failed conversion, so it is
    // tested before its members are read.
    if (!record || record->v != 1 || !is_valid_user_id(record->user_id) ||
        !is_valid_refresh_token(record->refresh_token)) {
        return std::nullopt;
    }
    return record;
}

}  // namespace signin
