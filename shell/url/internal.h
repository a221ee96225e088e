// Building blocks of the URL parser shared by its source files; not part of the interface.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell::url::detail {

// Stands for "past the end of the input" in the state machine.
inline constexpr char32_t kEof = 0xFFFFFFFF;

inline constexpr bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
inline constexpr bool is_ascii_alpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline constexpr bool is_ascii_alphanumeric(char32_t c) {
    return is_ascii_digit(c) || is_ascii_alpha(c);
}
inline constexpr bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline constexpr char32_t ascii_lower(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
inline constexpr int hex_value(char32_t c) {
    if (is_ascii_digit(c)) {
        return static_cast<int>(c - '0');
    }
    return static_cast<int>(ascii_lower(c) - 'a') + 10;
}

// UTF-8 <-> code points. Invalid UTF-8 decodes to U+FFFD per maximal ill-formed subpart, as
// a browser's decoder does.
std::u32string utf8_decode(std::string_view bytes);
void utf8_append(std::string& out, char32_t c);
std::string utf8_encode(std::u32string_view code_points);

// The percent-encode sets. Each contains every code point above U+007E; the tables say which
// ASCII code points are in it.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

bool in_encode_set(char32_t c, EncodeSet set);
// Appends `c` to `out`, as %XX bytes of its UTF-8 form when it is in `set`.
void percent_encode_append(std::string& out, char32_t c, EncodeSet set);
std::string percent_encode(std::u32string_view input, EncodeSet set);
std::string percent_decode(std::string_view input);

// Host parsing: the serialised host, or nullopt on failure.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque);
std::optional<std::string> parse_opaque_host(std::u32string_view input);
bool ends_in_a_number(std::string_view domain);

// IPv4 as its 32-bit value; nullopt on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
using Ipv6Address = std::array<std::uint16_t, 8>;
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input);
std::string serialize_ipv6(const Ipv6Address& address);  // without brackets

}  // namespace shell::url::detail
