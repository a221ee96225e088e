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
// ASCII code points are in it, each set adding to the one before it.
struct AsciiSet {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    constexpr AsciiSet with(std::string_view chars) const {
        AsciiSet s = *this;
        for (char ch : chars) {
            const auto c = static_cast<unsigned>(ch);
            (c < 64 ? s.low : s.high) |= std::uint64_t{1} << (c % 64);
        }
        return s;
    }
    constexpr bool has(char32_t c) const {
        return c > 0x7E || (((c < 64 ? low : high) >> (c % 64)) & 1U);
    }
};

namespace encode_set {
inline constexpr AsciiSet c0_control{0x00000000FFFFFFFFULL, std::uint64_t{1} << (0x7F - 64)};
inline constexpr AsciiSet fragment = c0_control.with(" \"<>`");
inline constexpr AsciiSet query = c0_control.with(" \"#<>");
inline constexpr AsciiSet special_query = query.with("'");
inline constexpr AsciiSet path = query.with("?^`{}");
inline constexpr AsciiSet userinfo = path.with("/:;=@[\\]|");
inline constexpr AsciiSet component = userinfo.with("$%&+,");
}  // namespace encode_set

// Appends the %XX form of each UTF-8 byte of `c`.
void append_percent_encoded(std::string& out, char32_t c);

// Appends `c` to `out`, percent-encoded when it is in `set`.
inline void percent_encode_append(std::string& out, char32_t c, const AsciiSet& set) {
    if (set.has(c)) {
        append_percent_encoded(out, c);
    } else {
        out.push_back(static_cast<char>(c));
    }
}
std::string percent_encode(std::u32string_view input, const AsciiSet& set);
std::string percent_decode(std::string_view input);

// The code points no host may contain; a domain also forbids C0 controls, '%' and U+007F.
inline constexpr bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
        case 0x00:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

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
