#include "main/common/text.h"

#include <glib.h>

namespace app {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end) {
        const char* next = g_utf8_find_next_char(begin, end);
        if (!is_white_space(g_utf8_get_char(begin))) {
            break;
        }
        begin = next ? next : end;
    }
    while (end > begin) {
        const char* prev = g_utf8_find_prev_char(begin, end);
        if (!prev || !is_white_space(g_utf8_get_char(prev))) {
            break;
        }
        end = prev;
    }
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string unicode_lower(std::string_view text) {
    // U+0130 is the one letter whose full lower case is two characters long.
    std::string out;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c == 0x130) {
            out += "i\xCC\x87";
            continue;
        }
        char buffer[6];
        out.append(buffer,
                   static_cast<std::size_t>(g_unichar_to_utf8(g_unichar_tolower(c), buffer)));
    }
    return out;
}

std::string to_valid_utf8(std::string_view bytes) {
    // The decoder of the Encoding Standard: each maximal invalid part (a byte that starts no
    // sequence, or the bytes of a sequence that stops early) becomes one U+FFFD.
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead < 0x80) {
            out += bytes[at++];
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t length = 1;
        while (length <= needed && at + length < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[at + length]);
            if (next < lower || next > upper) {
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            ++length;
        }
        if (needed != 0 && length == needed + 1) {
            out.append(bytes.substr(at, length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        at += length;
    }
    return out;
}

}  // namespace app
