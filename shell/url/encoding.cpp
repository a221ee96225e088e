// UTF-8 decoding and encoding, and percent-encoding with the URL's encode sets.
#include "url/internal.h"

namespace shell::url::detail {

// Converts between UTF-8 bytes and code points, and builds percent-encoding on top of that.
// Nothing here reports an error: bad UTF-8 becomes U+FFFD, and a malformed percent escape is kept
// as written. Code points are turned into bytes in utf8_append alone, which both utf8_encode and
// append_percent_encoded call. The host parser chains percent_decode, utf8_decode and utf8_encode
// to turn an escaped domain into well-formed UTF-8.
std::u32string utf8_decode(std::string_view bytes) {
    // Each byte yields at most one code point.
    std::u32string out(bytes.size(), U'\0');
    std::size_t count = 0;
    char32_t code_point = 0;
    // Continuation bytes the current sequence needs; 0 means that the next byte starts a new
    // character.
    int needed = 0;
    int seen = 0;
    // The range allowed for the next continuation byte. Only the first one after certain lead
    // bytes is narrowed; it is widened again after that.
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            if (byte <= 0x7F) {
                out[count++] = byte;
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                code_point = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // E0 followed by less than A0 would be an overlong form, and ED followed by more
                // than 9F would be a surrogate.
                lower = byte == 0xE0 ? 0xA0 : 0x80;
                upper = byte == 0xED ? 0x9F : 0xBF;
                needed = 2;
                code_point = byte & 0x0F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // F0 followed by less than 90 would be overlong, and F4 followed by more than 8F
                // would pass U+10FFFF.
                lower = byte == 0xF0 ? 0x90 : 0x80;
                upper = byte == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                code_point = byte & 0x07;
            } else {
                out[count++] = 0xFFFD;
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The sequence ends early: replace what was seen and read this byte afresh.
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out[count++] = 0xFFFD;
            // For E2 82 41 this gives U+FFFD and then 'A'. A lead byte came before, so i is at
            // least 1.
            --i;
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, which is
        // U+00E9.
        code_point = (code_point << 6) | (byte & 0x3F);
        if (++seen == needed) {
            out[count++] = code_point;
            needed = seen = 0;
        }
    }
    // Input that stops inside a sequence gives one U+FFFD for the whole unfinished part.
    if (needed != 0) {
        out[count++] = 0xFFFD;
    }
    out.resize(count);
    return out;
}

void utf8_append(std::string& out, char32_t c) {
    // The last branch takes everything from 0x10000 up, so callers must deal with kEof before they
    // get here.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_encode(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (char32_t c : code_points) {
        utf8_append(out, c);
    }
    return out;
}

void append_percent_encoded(std::string& out, char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string bytes;  // at most four, so no allocation
    utf8_append(bytes, c);
    for (char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
}

std::string percent_encode(std::u32string_view input, const AsciiSet& set) {
    std::string out;
    out.reserve(input.size());
    for (char32_t c : input) {
        // A '%' already in the input stays as it is unless the set contains it, so existing
        // escapes are not encoded twice.
        percent_encode_append(out, c, set);
    }
    return out;
}

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
            is_ascii_hex_digit(input[i + 2])) {
            out.push_back(
                static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
            // The loop's own step passes the last digit. Decoded bytes are not scanned again:
            // "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace shell::url::detail
