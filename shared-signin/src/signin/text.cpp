/*
 * Validates UTF-8 and trims Unicode white space, both by decoding one character at a time with
 * decode_one. Validation and trimming at the front walk forwards by the decoded length. Trimming
 * at the back has to find where the last character starts, which white_space_before does by
 * stepping over continuation bytes. Trimming accepts malformed text and simply stops at it.
 */
#include "signin/text.h"

#include <cstdint>
#include <optional>

namespace signin {
namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes one UTF-8 sequence at the start of `text`; nullopt when it is malformed (overlong
// forms, surrogates and values above U+10FFFF included).
std::optional<Decoded> decode_one(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // `text` must not be empty here. The unsigned cast matters where char is signed, as bytes from
    // 0x80 up would be negative.
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 =
        // 0xE9.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused as overlong.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{value, length};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length of the white-space character ending at `end` (exclusive), 0 when there is none.
std::size_t white_space_before(std::string_view text, std::size_t end) {
    // For U+3000, stored as E3 80 80, lengths 1 and 2 meet continuation bytes and length 3 finds
    // the lead byte.
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const auto start = end - length;
        if ((static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
            continue;  // a continuation byte: the character starts further left
        }
        auto decoded = decode_one(text.substr(start, length));
        // The lengths must agree: a space followed by a stray 80 decodes as one byte, not two, so
        // nothing is trimmed.
        return decoded && decoded->length == length && is_white_space(decoded->code_point) ? length
                                                                                           : 0;
    }
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        auto decoded = decode_one(text);
        if (!decoded) {
            return false;
        }
        text.remove_prefix(decoded->length);
    }
    return true;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        auto decoded = decode_one(text);
        if (!decoded || !is_white_space(decoded->code_point)) {
            break;
        }
        text.remove_prefix(decoded->length);
    }
    while (!text.empty()) {
        const auto length = white_space_before(text, text.size());
        if (length == 0) {
            break;
        }
        text.remove_suffix(length);
    }
    // The result is a view into the caller's text, empty when all of it was white space.
    return text;
}

}  // namespace signin
