/*
 * Cuts a constructor string into the raw pattern text of each URL component by running a state
 * machine over lenient tokens. parse_constructor_string() tokenizes and hands over to run(), which
 * walks token_index, lets step() look for the separators of the current state, and has
 * change_state() store the text between component_start and the current token. Where the meaning
 * of a stretch shows only later, the parser rewinds to component_start and reads it again in
 * another state. Only the protocol is compiled here, to learn whether it can match a special
 * scheme.
 */
#include "url_pattern/constructor_parser.h"

#include <initializer_list>
#include <vector>

#include "url_pattern/canonicalize.h"
#include "url_pattern/pattern_parser.h"
#include "url_pattern/tokenizer.h"

namespace shell::url_pattern::detail {
namespace {

// The component states are in the order of the components in a URL.
enum class State {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done,
};

// The separators ('/', ':', '@', ...) are found among the tokens of a lenient tokenization,
// so that pattern syntax (":name", "{...}", "(...)") never splits a component.
struct ConstructorParser {
    // Component text is cut from here by token offsets, so it keeps braces, escapes and modifiers
    // as written.
    std::string_view input;
    std::vector<Token> tokens;
    PatternInit result;
    // An index into tokens, not a character offset; make_component_string() converts it.
    std::size_t component_start = 0;
    std::size_t token_index = 0;
    // How far run() advances after a token. Rewinding and changing state set it to 0, since they
    // have already put token_index on the token to read next.
    std::size_t token_increment = 1;
    std::size_t group_depth = 0;
    std::size_t hostname_ipv6_bracket_depth = 0;
    // Set at the ':' that ends the protocol. It picks "/" or "" as the default pathname and lets a
    // protocol without "//" still lead to the authority.
    bool protocol_matches_special_scheme = false;
    State state = State::init;

    // Only change_state() calls this, and not for init, authority or done, which have no text of
    // their own; the default branch therefore stands for hash.
    std::optional<std::string>& field(State s) {
        switch (s) {
            case State::protocol:
                return result.protocol;
            case State::username:
                return result.username;
            case State::password:
                return result.password;
            case State::hostname:
                return result.hostname;
            case State::port:
                return result.port;
            case State::pathname:
                return result.pathname;
            case State::search:
                return result.search;
            default:
                return result.hash;
        }
    }

    // Looking past the end yields the last token, so next_is_authority_slashes() can peek two
    // tokens ahead anywhere.
    const Token& safe_token(std::size_t index) const {
        return index < tokens.size() ? tokens[index] : tokens.back();
    }

    // Checks the type as well as the text: a '?' tokenized as a modifier is no literal '?', while
    // an escaped separator counts like a plain one.
    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        return token.value == value &&
               (token.type == TokenType::character || token.type == TokenType::escaped_character ||
                token.type == TokenType::invalid_character);
    }

    bool is_char(std::string_view value) const {
        return is_non_special_pattern_char(token_index, value);
    }

    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(token_index + 1, "/") &&
               is_non_special_pattern_char(token_index + 2, "/");
    }

    bool is_search_prefix() const {
        if (is_char("?")) {
            return true;
        }
        // A '?' tokenized as a modifier may have nothing to modify, so the token before it
        // decides. In "/a?q" that is the character 'a' and the search begins; in "/:id?" it is a
        // name and the '?' stays in the pathname.
        if (tokens[token_index].value != "?") {
            return false;
        }
        if (token_index == 0) {
            return true;
        }
        // A '?' right after a group is that group's modifier.
        const TokenType previous = safe_token(token_index - 1).type;
        return previous != TokenType::name && previous != TokenType::regexp &&
               previous != TokenType::close && previous != TokenType::asterisk;
    }

    std::string make_component_string() const {
        const std::size_t start = safe_token(component_start).index;
        return std::string(input.substr(start, tokens[token_index].index - start));
    }

    void rewind() {
        token_index = component_start;
        token_increment = 0;
    }

    // Unlike change_state(), this stores nothing and fills in no defaults, because the text read
    // so far belongs to no component yet.
    void rewind_and_set_state(State s) {
        rewind();
        state = s;
    }

    static bool is_one_of(State s, std::initializer_list<State> states) {
        for (const State candidate : states) {
            if (s == candidate) {
                return true;
            }
        }
        return false;
    }

    void change_state(State new_state, std::size_t skip) {
        using enum State;
        // Has to come before token_index moves, as the component ends at the current token.
        if (state != init && state != authority && state != done) {
            field(state) = make_component_string();
        }
        // A component skipped between two named ones is empty rather than a wildcard:
        // "https://host?q" gets the pathname "/", "https://host#h" also an empty search.
        if (state != init && new_state != done) {
            // In "data\:foo" the pathname follows the protocol directly, so the hostname becomes
            // "" here, and run() then adds an empty port.
            if (is_one_of(state, {protocol, authority, username, password}) &&
                is_one_of(new_state, {port, pathname, search, hash}) && !result.hostname) {
                result.hostname = "";
            }
            if (is_one_of(state, {protocol, authority, username, password, hostname, port}) &&
                is_one_of(new_state, {search, hash}) && !result.pathname) {
                result.pathname = protocol_matches_special_scheme ? "/" : "";
            }
            if (is_one_of(state,
                          {protocol, authority, username, password, hostname, port, pathname}) &&
                new_state == hash && !result.search) {
                result.search = "";
            }
        }
        state = new_state;
        // `skip` counts the separator tokens that belong to neither component: 3 for "://", 1 for
        // '?', 0 for a '/', which is itself the start of the pathname.
        token_index += skip;
        component_start = token_index;
        token_increment = 0;
    }

    // A '/' starts the pathname, a '?' the search and a '#' the hash, each only while that
    // component still lies ahead.
    void change_state_at_later_separator() {
        using enum State;
        // The comparisons rely on the order of the enumerators. Once in the search, another '?' is
        // ordinary text: "?a?b" has the search "a?b".
        if (state < pathname && is_char("/")) {
            change_state(pathname, 0);
        } else if (state < search && is_search_prefix()) {
            change_state(search, 1);
        } else if (is_char("#")) {
            change_state(hash, 1);
        }
    }

    // The protocol need not be literal: "http{s}?" can match "http" and so counts as special. Call
    // this while token_index is still on the ':', where the protocol text ends.
    Result<void> compute_protocol_matches_special_scheme() {
        auto protocol =
            compile_component(make_component_string(), canonicalize_protocol, default_options);
        if (!protocol) {
            return std::unexpected(protocol.error());
        }
        protocol_matches_special_scheme = matches_special_scheme(*protocol);
        return {};
    }

    // One step in the current state; the separator found decides the next state.
    Result<void> step() {
        using enum State;
        switch (state) {
            case init:
                // Only a ':' shows that there is a protocol; the text is then read again from the
                // start in the protocol state, which stops at the same ':'.
                if (is_char(":")) {
                    rewind_and_set_state(protocol);
                }
                break;
            case protocol:
                if (is_char(":")) {
                    if (auto computed = compute_protocol_matches_special_scheme(); !computed) {
                        return computed;
                    }
                    State next_state = pathname;
                    std::size_t skip = 1;
                    if (next_is_authority_slashes()) {
                        next_state = authority;
                        skip = 3;
                    } else if (protocol_matches_special_scheme) {
                        next_state = authority;
                    }
                    change_state(next_state, skip);
                }
                break;
            case authority:
                // Whether a user name comes first is known only at an '@'; a '/', '?' or '#'
                // before one means the authority is a host and perhaps a port.
                if (is_char("@")) {
                    rewind_and_set_state(username);
                } else if (is_char("/") || is_search_prefix() || is_char("#")) {
                    rewind_and_set_state(hostname);
                }
                break;
            case username:
                if (is_char(":")) {
                    change_state(password, 1);
                } else if (is_char("@")) {
                    change_state(hostname, 1);
                }
                break;
            case password:
                if (is_char("@")) {
                    change_state(hostname, 1);
                }
                break;
            case hostname:
                // A ':' between brackets is part of an IPv6 address: in "[::1]:80" only the last
                // ':' starts the port.
                if (is_char("[")) {
                    ++hostname_ipv6_bracket_depth;
                } else if (is_char("]")) {
                    --hostname_ipv6_bracket_depth;
                } else if (is_char(":") && hostname_ipv6_bracket_depth == 0) {
                    change_state(port, 1);
                } else {
                    change_state_at_later_separator();
                }
                break;
            case port:
            case pathname:
            case search:
                change_state_at_later_separator();
                break;
            case hash:
            case done:
                break;
        }
        return {};
    }

    Result<void> run() {
        using enum State;
        // Rewinding cannot loop forever, because each rewind goes with a move to a later state.
        while (token_index < tokens.size()) {
            token_increment = 1;
            if (tokens[token_index].type == TokenType::end) {
                if (state == init) {
                    // No protocol: a relative pattern, starting with a path, a query or a
                    // fragment.
                    rewind();
                    // Examines the first token, which rewind() made current again. Leaving init
                    // stores no text and fills in no defaults, so the components before this one
                    // stay unset.
                    if (is_char("#")) {
                        change_state(hash, 1);
                    } else if (is_search_prefix()) {
                        change_state(search, 1);
                    } else {
                        change_state(pathname, 0);
                    }
                    token_index += token_increment;
                    continue;
                }
                if (state == authority) {
                    // No '@' found: there is no user name or password.
                    rewind_and_set_state(hostname);
                    token_index += token_increment;
                    continue;
                }
                change_state(done, 0);
                break;
            }
            // Separators inside "{...}" do not count.
            if (tokens[token_index].type == TokenType::open) {
                ++group_depth;
                token_index += token_increment;
                continue;
            }
            if (group_depth > 0) {
                if (tokens[token_index].type == TokenType::close) {
                    --group_depth;
                } else {
                    token_index += token_increment;
                    continue;
                }
            }
            if (auto stepped = step(); !stepped) {
                return stepped;
            }
            token_index += token_increment;
        }
        // A named host without a port means the default port, not any port.
        if (result.hostname && !result.port) {
            result.port = "";
        }
        return {};
    }
};

}  // namespace

// Components that the string neither names nor skips over stay unset in the result. Errors come
// from the tokenizer or from compiling the protocol.
Result<PatternInit> parse_constructor_string(std::string_view input) {
    auto tokens = tokenize(input, TokenizePolicy::lenient);
    if (!tokens) {
        return std::unexpected(tokens.error());
    }
    ConstructorParser parser;
    parser.input = input;
    parser.tokens = std::move(*tokens);
    if (auto parsed = parser.run(); !parsed) {
        return std::unexpected(parsed.error());
    }
    return std::move(parser.result);
}

}  // namespace shell::url_pattern::detail
