// Splits a pattern string into the tokens of the pattern syntax.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "url_pattern/error.h"

namespace shell::url_pattern::detail {

enum class TokenType {
    open,    // '{'
    close,   // '}'
    regexp,  // "(...)", value without the parentheses
    name,    // ":name", value without the colon
    character,
    escaped_character,  // "\c", value without the backslash
    other_modifier,     // '?' or '+'
    asterisk,           // '*'
    end,
    invalid_character,
};

struct Token {
    TokenType type = TokenType::invalid_character;
    std::size_t index = 0;   // byte offset of the token in the input
    std::string_view value;  // a view into the input
};

// strict: malformed syntax is an error; lenient: it becomes invalid_character tokens (used
// where the pattern is only split into components).
enum class TokenizePolicy { strict, lenient };

// The tokens, ending with one `end` token. The views point into `input`.
Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

}  // namespace shell::url_pattern::detail
