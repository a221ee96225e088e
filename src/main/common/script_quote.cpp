#include "main/common/script_quote.h"

#include <charconv>

#include <glib.h>

#include "main/common/text.h"

namespace app {
namespace {

// Characters that extend a grapheme without being marks of category Mn or Me (the
// Other_Grapheme_Extend property).
bool is_other_grapheme_extend(char32_t c) {
    switch (c) {
        case 0x09BE:
        case 0x09D7:
        case 0x0B3E:
        case 0x0B57:
        case 0x0BBE:
        case 0x0BD7:
        case 0x0CC2:
        case 0x0CD5:
        case 0x0CD6:
        case 0x0D3E:
        case 0x0D57:
        case 0x0DCF:
        case 0x0DDF:
        case 0x1B35:
        case 0x200C:
        case 0x302E:
        case 0x302F:
        case 0xFF9E:
        case 0xFF9F:
        case 0x1133E:
        case 0x11357:
        case 0x114B0:
        case 0x114BD:
        case 0x115AF:
        case 0x11930:
        case 0x1D165:
            return true;
        default:
            return (c >= 0x1D16E && c <= 0x1D172) || (c >= 0xE0020 && c <= 0xE007F);
    }
}

bool is_grapheme_extend(char32_t c) {
    const GUnicodeType type = g_unichar_type(c);
    return type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK ||
           is_other_grapheme_extend(c);
}

// Control, format, surrogate, private-use and unassigned characters, and every separator but
// the plain space, have no printable form of their own.
bool is_unprintable(char32_t c) {
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_SURROGATE:
        case G_UNICODE_PRIVATE_USE:
        case G_UNICODE_UNASSIGNED:
        case G_UNICODE_LINE_SEPARATOR:
        case G_UNICODE_PARAGRAPH_SEPARATOR:
            return true;
        case G_UNICODE_SPACE_SEPARATOR:
            return c != U' ';
        default:
            return false;
    }
}

}  // namespace

bool needs_code_point_escape(char32_t c) {
    return is_unprintable(c) || is_grapheme_extend(c);
}

std::string quote_script_string(std::string_view text) {
    const std::string valid = to_valid_utf8(text);
    std::string out;
    out.reserve(valid.size() + 2);
    out += '"';
    const char* const end = valid.data() + valid.size();
    for (const char* p = valid.data(); p < end; p = g_utf8_next_char(p)) {
        const char32_t c = g_utf8_get_char(p);
        switch (c) {
            case U'\\':
                out += "\\\\";
                continue;
            case U'"':
                out += "\\\"";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\0': {
                // "\0" before a digit would read as a legacy octal escape in a script.
                const char* next = p + 1;
                const bool digit_follows = next < end && *next >= '0' && *next <= '9';
                out += digit_follows ? "\\u{0}" : "\\0";
                continue;
            }
            default:
                break;
        }
        if (needs_code_point_escape(c)) {
            char hex[8];
            const auto result = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned>(c), 16);
            out += "\\u{";
            out.append(hex, result.ptr);
            out += '}';
        } else {
            out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        }
    }
    out += '"';
    return out;
}

}  // namespace app
