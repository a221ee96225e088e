/*
 * Turns the pattern text of one component into a list of parts, and such a list back into a
 * normalized pattern string. On the main path, compile_component() has parse_pattern_string()
 * tokenize strictly and PatternParser::run() gather the tokens into parts, then refuses what the
 * matcher cannot handle and stores the regenerated text with the parts. Fixed text collects in
 * pending_fixed_value and must be flushed before a group is added, so that parts stay in pattern
 * order. The generator's braces and escapes follow from how the parser would read its output
 * again, so the two have to change together.
 */
#include "url_pattern/pattern_parser.h"

#include <initializer_list>
#include <string>

#include "url_pattern/tokenizer.h"

namespace shell::url_pattern::detail {
namespace {

// Serves both as the meaning of '*' and as the text that an explicit group is compared with.
constexpr std::string_view full_wildcard_regexp = ".*";

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Group-name characters other than the first; the parts' texts are ASCII after encoding.
bool is_name_continue_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '$' ||
           c == '_';
}

// `input` with a backslash before each of its characters that is one of `specials`.
std::string backslash_escape(std::string_view input, std::string_view specials) {
    std::string result;
    for (const char c : input) {
        if (specials.find(c) != std::string_view::npos) {
            result += '\\';
        }
        result += c;
    }
    return result;
}

std::string escape_regexp_string(std::string_view input) {
    return backslash_escape(input, ".+*?^${}()[]|/\\");
}

// The slash is escaped too, so the delimiter "/" gives "[^\/]+?"; an empty delimiter gives
// "[^]+?". add_part() compares group text with this string exactly, so parsing and generating need
// the same options.
std::string segment_wildcard_regexp(const Options& options) {
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string_view modifier_text(Modifier modifier) {
    switch (modifier) {
        case Modifier::zero_or_more:
            return "*";
        case Modifier::optional:
            return "?";
        case Modifier::one_or_more:
            return "+";
        case Modifier::none:
            break;
    }
    return "";
}

struct PatternParser {
    std::string_view input;
    std::vector<Token> tokens;
    // Applied to fixed text, prefixes and suffixes, not to names or regular expressions. Its
    // errors end the parse. It must be set before run().
    EncodingCallback encode = nullptr;
    std::string segment_wildcard;
    std::vector<Part> parts;
    // Raw text, not yet encoded. Adjacent pieces gather here so that they are encoded together and
    // form one part: "a{b}c" gives the single text "abc".
    std::string pending_fixed_value;
    std::size_t index = 0;
    int next_numeric_name = 0;

    // Advances only on a match, so callers can try one type after another. Indexing relies on an
    // end token closing the list, which only the last step of run() consumes. The returned pointer
    // stays valid because the parse does not change tokens.
    const Token* try_consume(TokenType type) {
        const Token& next = tokens[index];
        if (next.type != type) {
            return nullptr;
        }
        ++index;
        return &next;
    }

    const Token* try_consume_modifier() {
        if (const Token* token = try_consume(TokenType::other_modifier)) {
            return token;
        }
        // Here an asterisk is a modifier, though the same token elsewhere is a wildcard; "**" is a
        // wildcard followed by a modifier.
        return try_consume(TokenType::asterisk);
    }

    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::regexp);
        // After a name the '*' is left for try_consume_modifier(): ":a*" is one name with a
        // modifier, not a name and a wildcard.
        if (name_token == nullptr && token == nullptr) {
            token = try_consume(TokenType::asterisk);
        }
        return token;
    }

    Result<void> consume_required(TokenType type) {
        if (try_consume(type) == nullptr) {
            return invalid("unexpected text at offset " + std::to_string(tokens[index].index) +
                           " of pattern \"" + std::string(input) + "\"");
        }
        return {};
    }

    // Stops at the first token that is neither plain nor escaped text. A nested '{' thus ends it,
    // and the check for '}' in run() then fails.
    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (token == nullptr) {
                token = try_consume(TokenType::escaped_character);
            }
            if (token == nullptr) {
                return result;
            }
            result += token->value;
        }
    }

    // With nothing pending no part is added, so a second call in a row does nothing.
    Result<void> maybe_add_part_from_pending_fixed_value() {
        if (pending_fixed_value.empty()) {
            return {};
        }
        auto encoded = encode(pending_fixed_value);
        if (!encoded) {
            return std::unexpected(encoded.error());
        }
        pending_fixed_value.clear();
        parts.push_back(
            Part{PartType::fixed_text, std::move(*encoded), Modifier::none, {}, {}, {}});
        return {};
    }

    bool is_duplicate_name(const std::string& name) const {
        for (const Part& part : parts) {
            if (part.name == name) {
                return true;
            }
        }
        return false;
    }

    // A null token means that the piece is absent. With neither name nor expression all the text
    // is in `prefix`, because the first consume_text() in run() has already taken everything up to
    // a token that is not text.
    Result<void> add_part(const std::string& prefix, const Token* name_token,
                          const Token* regexp_or_wildcard_token, const std::string& suffix,
                          const Token* modifier_token) {
        Modifier modifier = Modifier::none;
        if (modifier_token != nullptr) {
            if (modifier_token->value == "?") {
                modifier = Modifier::optional;
            } else if (modifier_token->value == "*") {
                modifier = Modifier::zero_or_more;
            } else if (modifier_token->value == "+") {
                modifier = Modifier::one_or_more;
            }
        }
        const bool has_group = name_token != nullptr || regexp_or_wildcard_token != nullptr;
        if (!has_group && modifier == Modifier::none) {
            // A plain "{text}" grouping joins the surrounding fixed text.
            pending_fixed_value += prefix;
            return {};
        }
        // Earlier text has to become a part first, or it would end up behind this one. For groups
        // outside braces run() has already done so.
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
            return added;
        }
        if (!has_group) {
            // "{text}?": fixed text with a modifier stays a part of its own.
            if (prefix.empty()) {
                return {};
            }
            auto encoded = encode(prefix);
            if (!encoded) {
                return std::unexpected(encoded.error());
            }
            parts.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, {}, {}, {}});
            return {};
        }
        std::string regexp_value;
        if (regexp_or_wildcard_token == nullptr) {
            regexp_value = segment_wildcard;
        } else if (regexp_or_wildcard_token->type == TokenType::asterisk) {
            regexp_value = full_wildcard_regexp;
        } else {
            regexp_value = regexp_or_wildcard_token->value;
        }
        // An explicit "([^/]+?)" or "(.*)" is the same as the ':name' or '*' it spells out.
        PartType type = PartType::regexp;
        // The text decides, not the kind of token: "(.*)" becomes a full wildcard, while "(\d+)"
        // stays a regexp part, which compile_component() refuses.
        if (regexp_value == segment_wildcard) {
            type = PartType::segment_wildcard;
            regexp_value.clear();
        } else if (regexp_value == full_wildcard_regexp) {
            type = PartType::full_wildcard;
            regexp_value.clear();
        }
        std::string name;
        if (name_token != nullptr) {
            name = name_token->value;
        } else {
            name = std::to_string(next_numeric_name++);
        }
        if (is_duplicate_name(name)) {
            return invalid("duplicate group name \"" + name + "\" in pattern \"" +
                           std::string(input) + "\"");
        }
        // Unlike pending text, a prefix or suffix is encoded even when empty, so the callback has
        // to accept empty text.
        auto encoded_prefix = encode(prefix);
        if (!encoded_prefix) {
            return std::unexpected(encoded_prefix.error());
        }
        auto encoded_suffix = encode(suffix);
        if (!encoded_suffix) {
            return std::unexpected(encoded_suffix.error());
        }
        parts.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                             std::move(*encoded_prefix), std::move(*encoded_suffix)});
        return {};
    }

    Result<void> run(const Options& options) {
        while (index < tokens.size()) {
            // One character is taken before looking for a group, since it may be the group's
            // prefix. With options.prefix "/", "/users/:id" becomes the fixed text "/users" and
            // the group "id" with the prefix "/".
            const Token* char_token = try_consume(TokenType::character);
            const Token* name_token = try_consume(TokenType::name);
            const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
            if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
                std::string prefix = char_token != nullptr ? std::string(char_token->value) : "";
                // Only the prefix character of the options attaches to a group by itself, and is
                // then optional along with it. Another character is fixed text: the 'a' of "a:id"
                // joins the pending text.
                if (!prefix.empty() && prefix != options.prefix) {
                    pending_fixed_value += prefix;
                    prefix.clear();
                }
                if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
                    return added;
                }
                const Token* modifier_token = try_consume_modifier();
                if (auto added =
                        add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token);
                    !added) {
                    return added;
                }
                continue;
            }
            // No group followed, so the character taken above is ordinary text.
            const Token* fixed_token = char_token;
            if (fixed_token == nullptr) {
                fixed_token = try_consume(TokenType::escaped_character);
            }
            if (fixed_token != nullptr) {
                pending_fixed_value += fixed_token->value;
                continue;
            }
            if (try_consume(TokenType::open) != nullptr) {
                // Inside braces any text can be the prefix, whatever options.prefix is: in
                // "{a:id}?" the 'a' is optional together with the group.
                const std::string prefix = consume_text();
                name_token = try_consume(TokenType::name);
                regexp_or_wildcard_token = try_consume_regexp_or_wildcard(name_token);
                const std::string suffix = consume_text();
                if (auto closed = consume_required(TokenType::close); !closed) {
                    return closed;
                }
                const Token* modifier_token = try_consume_modifier();
                if (auto added = add_part(prefix, name_token, regexp_or_wildcard_token, suffix,
                                          modifier_token);
                    !added) {
                    return added;
                }
                continue;
            }
            if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
                return added;
            }
            // Whatever is left must be the end. "a?" is refused here, since a modifier needs a
            // group or braces before it.
            if (auto ended = consume_required(TokenType::end); !ended) {
                return ended;
            }
        }
        return {};
    }
};

}  // namespace

// One matching scheme is enough, so a protocol of "*" counts as special as well.
bool matches_special_scheme(const Component& protocol) {
    for (const std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (component_matches(protocol, scheme)) {
            return true;
        }
    }
    return false;
}

// Makes literal text safe from being read as pattern syntax: "a:b" becomes "a\:b".
std::string escape_pattern_string(std::string_view input) {
    return backslash_escape(input, "+*?:{}()\\");
}

// Regular expressions and repeat modifiers come through as parts; refusing them is left to
// compile_component().
Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                               EncodingCallback encode) {
    auto tokens = tokenize(input, TokenizePolicy::strict);
    if (!tokens) {
        return std::unexpected(tokens.error());
    }
    PatternParser parser;
    parser.input = input;
    parser.tokens = std::move(*tokens);
    parser.encode = encode;
    parser.segment_wildcard = segment_wildcard_regexp(options);
    if (auto done = parser.run(options); !done) {
        return std::unexpected(done.error());
    }
    return std::move(parser.parts);
}

// Working from parts makes different spellings come out alike: with options.prefix "/", both
// "{/:id}" and "/:id" give "/:id".
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
        const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
        if (part.type == PartType::fixed_text) {
            if (part.modifier == Modifier::none) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += '{';
            result += escape_pattern_string(part.value);
            result += '}';
            result += modifier_text(part.modifier);
            continue;
        }
        // add_part() names unnamed groups with numbers, so a leading digit marks one. Fixed text,
        // which has an empty name, was handled above.
        const bool custom_name = !is_ascii_digit(part.name[0]);
        // Only braces can hold a suffix, or a prefix that the parser would not attach by itself.
        bool needs_grouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
            part.modifier == Modifier::none && next != nullptr && next->prefix.empty() &&
            next->suffix.empty()) {
            // A following name character would otherwise be read as part of this name.
            if (next->type == PartType::fixed_text) {
                // Without its braces "{:id}s" would turn into ":ids", a single name.
                needs_grouping = !next->value.empty() && is_name_continue_char(next->value[0]);
            } else {
                // An unnamed group written as "(...)" right after ":id" would be read as that
                // name's own expression, so "{:id}(.*)" keeps its braces.
                needs_grouping = is_ascii_digit(next->name[0]);
            }
        }
        // Otherwise the group would take the last character of the text as its prefix: "/{:id}?"
        // makes only the id optional, "/:id?" the '/' as well.
        if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
            previous->type == PartType::fixed_text && !options.prefix.empty() &&
            previous->value.ends_with(options.prefix)) {
            needs_grouping = true;
        }
        if (needs_grouping) {
            result += '{';
        }
        result += escape_pattern_string(part.prefix);
        if (custom_name) {
            result += ':';
            result += part.name;
        }
        if (part.type == PartType::regexp) {
            result += '(';
            result += part.value;
            result += ')';
        } else if (part.type == PartType::segment_wildcard && !custom_name) {
            // An unnamed segment has no short form, so it is written as the exact text that
            // add_part() turns back into a segment wildcard.
            result += '(';
            result += segment_wildcard_regexp(options);
            result += ')';
        } else if (part.type == PartType::full_wildcard) {
            // A bare '*' after a name, or after a group without a modifier, would be read as a
            // modifier; "(.*)" is written there instead.
            if (!custom_name &&
                (previous == nullptr || previous->type == PartType::fixed_text ||
                 previous->modifier != Modifier::none || needs_grouping || !part.prefix.empty())) {
                result += '*';
            } else {
                result += '(';
                result += full_wildcard_regexp;
                result += ')';
            }
        }
        // The backslash ends the name: "{:id\s}" has the name "id" and the suffix "s", while
        // "{:ids}" has only a name.
        if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
            is_name_continue_char(part.suffix[0])) {
            result += '\\';
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) {
            result += '}';
        }
        result += modifier_text(part.modifier);
    }
    return result;
}

Result<Component> compile_component(std::string_view input, EncodingCallback encode,
                                    const Options& options) {
    auto parts = parse_pattern_string(input, options, encode);
    if (!parts) {
        return std::unexpected(parts.error());
    }
    Component component;
    for (const Part& part : *parts) {
        if (part.type == PartType::regexp) {
            return unsupported("custom regular expression groups are not supported: \"(" +
                               part.value + ")\" in \"" + std::string(input) + "\"");
        }
        // Of the modifiers only '?' gets through: ":a?" compiles, ":a*" and ":a+" do not.
        if (part.modifier == Modifier::zero_or_more || part.modifier == Modifier::one_or_more) {
            return unsupported("repeat modifiers are not supported: \"" + std::string(input) +
                               "\"");
        }
        if (part.type != PartType::fixed_text) {
            // One name for each group, in the order of the parts. component_matches() numbers
            // groups the same way and sizes its list of values by this one.
            component.group_names.push_back(part.name);
        }
    }
    // Has to come before the parts are moved into the component below.
    component.pattern = generate_pattern_string(*parts, options);
    // '\0' tells the matcher that there is no delimiter, so a segment may then contain any
    // character.
    component.delimiter = options.delimiter.empty() ? '\0' : options.delimiter[0];
    component.parts = std::move(*parts);
    return component;
}

}  // namespace shell::url_pattern::detail
