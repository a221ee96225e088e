/*
 * Cuts a pattern string into tokens in one left-to-right pass over its UTF-8 bytes. The main loop
 * decodes the code point where the next token starts, picks a branch by it, and the branch looks
 * ahead as far as its token needs. Recording a token is also what moves the scan forward, so each
 * round of the loop must add a token or return. Malformed syntax goes through one helper that, by
 * the policy, stops the scan or records the offending character and resumes just after it.
 */
#include "url_pattern/tokenizer.h"

#include <unicode/uchar.h>

#include <string>

namespace shell::url_pattern::detail {
namespace {

struct CodePoint {
    char32_t value;
    std::size_t length;
};

// Decodes the UTF-8 sequence at `pos`; a malformed byte counts as one code point of its own.
CodePoint decode_at(std::string_view input, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(input[pos]);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0x80) {
        return {0xFFFD, 1};
    }
    // A sequence cut off by the end of the input yields one byte, so positions built from the
    // length never pass input.size().
    if (pos + length > input.size()) {
        return {0xFFFD, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(input[pos + i]);
        // Only the lead byte is given up here, so a '/' that follows a stray 0xC3 is still read as
        // a character of its own.
        if ((byte & 0xC0) != 0x80) {
            return {0xFFFD, 1};
        }
        // Each continuation byte adds six bits: for C3 A9, 0x03 shifted left by six plus 0x29
        // gives 0xE9.
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length};
}

// Group names are JavaScript identifiers: ID_Start, '$' or '_' first, then ID_Continue, '$',
// ZWNJ or ZWJ.
bool is_valid_name_code_point(char32_t c, bool first) {
    const auto cp = static_cast<UChar32>(c);
    if (first) {
        return c == '$' || c == '_' || u_hasBinaryProperty(cp, UCHAR_ID_START);
    }
    // '_' needs no mention here because ID_Continue includes it.
    return c == '$' || c == 0x200C || c == 0x200D || u_hasBinaryProperty(cp, UCHAR_ID_CONTINUE);
}

struct Tokenizer {
    std::string_view input;
    TokenizePolicy policy;
    std::vector<Token> tokens;
    // Byte offset where the token being read starts; only add_token() moves it.
    std::size_t index = 0;
    std::size_t next_index = 0;
    char32_t code_point = 0;

    void get_next_code_point() {
        const CodePoint cp = decode_at(input, next_index);
        code_point = cp.value;
        next_index += cp.length;
    }

    void seek_and_get_next_code_point(std::size_t at) {
        next_index = at;
        get_next_code_point();
    }

    void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
        // The token is recorded before `index` moves, so it carries its own start: for "a:id" the
        // name token has index 1, its value "id" starts at offset 2, and `index` becomes 4.
        tokens.push_back({type, index, input.substr(value_position, value_length)});
        index = next_position;
    }

    void add_token_with_default_length(TokenType type, std::size_t next_position,
                                       std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }

    void add_token_with_default_position_and_length(TokenType type) {
        add_token_with_default_length(type, next_index, index);
    }

    // Lenient: records an invalid_character token and returns true. Strict: returns false and
    // the caller gives up.
    bool tokenizing_error(std::size_t next_position, std::size_t value_position) {
        if (policy == TokenizePolicy::strict) {
            return false;
        }
        add_token_with_default_length(TokenType::invalid_character, next_position, value_position);
        return true;
    }

    std::unexpected<Error> syntax_error() const {
        return invalid("invalid pattern syntax at offset " + std::to_string(index) + " of \"" +
                       std::string(input) + "\"");
    }
};

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
    Tokenizer t{input, policy, {}};
    const std::size_t size = input.size();
    while (t.index < size) {
        // Decoding restarts from `index` since a branch may have looked further: after ":id/" gave
        // its name, next_index is 4 but the '/' at 3 is still to be read.
        t.seek_and_get_next_code_point(t.index);
        const char32_t c = t.code_point;
        if (c == '*') {
            t.add_token_with_default_position_and_length(TokenType::asterisk);
            continue;
        }
        if (c == '+' || c == '?') {
            t.add_token_with_default_position_and_length(TokenType::other_modifier);
            continue;
        }
        if (c == '\\') {
            // A backslash as the last byte has nothing to escape, and decoding another code point
            // would read past the end.
            if (t.index == size - 1) {
                if (!t.tokenizing_error(t.next_index, t.index)) {
                    return t.syntax_error();
                }
                continue;
            }
            const std::size_t escaped_index = t.next_index;
            t.get_next_code_point();
            t.add_token_with_default_length(TokenType::escaped_character, t.next_index,
                                            escaped_index);
            continue;
        }
        if (c == '{') {
            t.add_token_with_default_position_and_length(TokenType::open);
            continue;
        }
        if (c == '}') {
            t.add_token_with_default_position_and_length(TokenType::close);
            continue;
        }
        if (c == ':') {
            std::size_t name_position = t.next_index;
            const std::size_t name_start = name_position;
            while (name_position < size) {
                t.seek_and_get_next_code_point(name_position);
                if (!is_valid_name_code_point(t.code_point, name_position == name_start)) {
                    break;
                }
                name_position = t.next_index;
            }
            // No character was accepted, as in "://" or ":1"; in lenient mode only the ':' is
            // consumed and the scan goes on right after it.
            if (name_position <= name_start) {
                if (!t.tokenizing_error(name_start, t.index)) {
                    return t.syntax_error();
                }
                continue;
            }
            t.add_token_with_default_length(TokenType::name, name_position, name_start);
            continue;
        }
        if (c == '(') {
            int depth = 1;
            std::size_t regexp_position = t.next_index;
            const std::size_t regexp_start = regexp_position;
            bool error = false;
            while (regexp_position < size) {
                t.seek_and_get_next_code_point(regexp_position);
                // The '?' test applies to the first character only, so "(?:a)" is refused while
                // "((?:a))" passes.
                bool fail = t.code_point >= 0x80 ||
                            (regexp_position == regexp_start && t.code_point == '?');
                if (!fail && t.code_point == '\\') {
                    if (regexp_position == size - 1) {
                        fail = true;
                    } else {
                        t.get_next_code_point();
                        if (t.code_point >= 0x80) {
                            fail = true;
                        } else {
                            // Steps over the escaped character without counting it as a
                            // parenthesis, so the first ')' in "(a\))" does not close the group.
                            regexp_position = t.next_index;
                            continue;
                        }
                    }
                }
                if (!fail && t.code_point == ')') {
                    if (--depth == 0) {
                        regexp_position = t.next_index;
                        break;
                    }
                } else if (!fail && t.code_point == '(') {
                    ++depth;
                    if (regexp_position == size - 1) {
                        fail = true;
                    } else {
                        // Only non-capturing "(?" groups may open inside a regexp.
                        const std::size_t temporary_position = t.next_index;
                        t.get_next_code_point();
                        if (t.code_point != '?') {
                            fail = true;
                        } else {
                            t.next_index = temporary_position;
                        }
                    }
                }
                if (fail) {
                    if (!t.tokenizing_error(regexp_start, t.index)) {
                        return t.syntax_error();
                    }
                    // `break` leaves only the inner loop; the flag keeps the code below from
                    // recording a second token for the same '('.
                    error = true;
                    break;
                }
                regexp_position = t.next_index;
            }
            if (error) {
                continue;
            }
            // Refuses a group still open at the end of the input, and the empty "()", where 2 - 1
            // - 1 gives 0.
            if (depth != 0 || regexp_position - regexp_start - 1 == 0) {
                if (!t.tokenizing_error(regexp_start, t.index)) {
                    return t.syntax_error();
                }
                continue;
            }
            // The last byte is the closing ')', hence the extra - 1: "(a(?:b)c)" ends at 9 and its
            // expression starts at 1, so the value is the 7 bytes "a(?:b)c".
            t.add_token(TokenType::regexp, regexp_position, regexp_start,
                        regexp_position - regexp_start - 1);
            continue;
        }
        t.add_token_with_default_position_and_length(TokenType::character);
    }
    // `index` equals the input size here, so the value is empty; empty input yields this token
    // alone.
    t.add_token_with_default_length(TokenType::end, t.index, t.index);
    // `tokens` is a member, so without std::move the return would copy it.
    return std::move(t.tokens);
}

}  // namespace shell::url_pattern::detail
