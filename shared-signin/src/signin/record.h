// The sign-in record shared by the platform's desktop apps: a user id and a long-lived refresh
// token, kept as compact JSON in the secret store. Its JSON form is read by the other apps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace signin {

struct SharedRecord {
    std::uint8_t v = 1;
    std::string user_id;          // 1-64 bytes of A-Z a-z 0-9 _ -
    std::string refresh_token;    // 16-4096 bytes of A-Z a-z 0-9 + - . / = _ ~
    std::int64_t updated_at = 0;  // now_ms when the record was made

    // A record stamped now, or none when either value breaks its rule. Nothing is trimmed.
    static std::optional<SharedRecord> create(std::string_view user_id,
                                              std::string_view refresh_token);

    // {"v":1,"user_id":"…","refresh_token":"…","updated_at":…} with no white space.
    std::string to_json() const;
};

// True when any byte lies outside A-Z, a-z, 0-9 and + - . / = _ ~.
bool has_bad_token_char(std::string_view text);

bool is_valid_user_id(std::string_view user_id);
bool is_valid_refresh_token(std::string_view token);

// A stored secret as a record: an object with the four keys in any order (unknown keys
// ignored) or an array of the four values in field order. A missing or repeated field, a
// wrong type, a version other than 1 or a value breaking its rule gives none.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

}  // namespace signin
