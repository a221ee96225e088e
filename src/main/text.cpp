#include "main/text.h"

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

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        if (*p == '\0') {  // valid, but the GLib decoder refuses it
            out += *p++;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out += "\xEF\xBF\xBD";  // U+FFFD for the offending byte
            ++p;
            continue;
        }
        const auto length = static_cast<std::ptrdiff_t>(g_utf8_skip[static_cast<guchar>(*p)]);
        out.append(p, static_cast<std::size_t>(length));
        p += length;
    }
    return out;
}

}  // namespace app
