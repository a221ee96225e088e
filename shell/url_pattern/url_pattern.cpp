/*
 * Turns pattern text into a compiled UrlPattern and matches parsed URLs against it. A constructor
 * string is first split into text per component; create() then merges that text with the base URL,
 * fills the gaps with wildcards and compiles each component with its own encoder. The protocol
 * must be compiled before the pathname, as it decides whether the path is hierarchical. The public
 * functions wrap the detail ones and reduce errors to their message. Matching stops at the first
 * component that fails.
 */
#include "url_pattern/url_pattern.h"

#include <charconv>
#include <string>

#include "url_pattern/canonicalize.h"
#include "url_pattern/create.h"
#include "url_pattern/pattern_parser.h"

namespace shell::url_pattern {
namespace detail {
namespace {

// An escaped or grouped slash counts too, so "\/a" and "{/a}?" are not joined to the base path,
// while "{a}" is.
bool is_absolute_pathname_pattern(std::string_view input) {
    if (input.empty()) {
        return false;
    }
    if (input[0] == '/') {
        return true;
    }
    return input.size() >= 2 && (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Resolves `init` against its base URL. Components `init` names are kept as given (minus a
// protocol's ':', a search's '?' and a hash's '#'); of the base URL only the components before
// the first one `init` names are taken, never its user name or password.
Result<PatternInit> resolve(const PatternInit& init) {
    PatternInit result;
    std::optional<shell::url::Url> base;
    if (init.base_url) {
        base = shell::url::parse(*init.base_url);
        if (!base) {
            return invalid("invalid base URL \"" + *init.base_url + "\"");
        }
        // Once true, `named` stays true and cuts off the later base components: with only
        // `pathname` given besides the base, protocol, hostname and port come from the base, while
        // search and hash stay unset for create() to fill.
        bool named = init.protocol.has_value();
        if (!named) {
            // Base URL text is literal, so it is escaped; a '*' in the base path would otherwise
            // become a wildcard.
            result.protocol = escape_pattern_string(base->scheme);
        }
        named = named || init.hostname;
        if (!named) {
            result.hostname = escape_pattern_string(base->host.value_or(""));
        }
        named = named || init.port;
        if (!named) {
            // A base without a port still sets the field; left unset, create() would turn it into
            // a wildcard for any port.
            result.port = base->port ? std::to_string(*base->port) : "";
        }
        named = named || init.pathname;
        if (!named) {
            result.pathname = escape_pattern_string(shell::url::pathname(*base));
        }
        named = named || init.search;
        if (!named) {
            result.search = escape_pattern_string(base->query.value_or(""));
        }
        named = named || init.hash;
        if (!named) {
            result.hash = escape_pattern_string(base->fragment.value_or(""));
        }
    }
    if (init.protocol) {
        std::string protocol = *init.protocol;
        if (protocol.ends_with(':')) {
            protocol.pop_back();
        }
        result.protocol = std::move(protocol);
    }
    if (init.username) {
        result.username = init.username;
    }
    if (init.password) {
        result.password = init.password;
    }
    if (init.hostname) {
        result.hostname = init.hostname;
    }
    if (init.port) {
        result.port = init.port;
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A base with an opaque path has no segments to resolve against, so the given path is then
        // used as it stands.
        if (base && !base->has_opaque_path && !is_absolute_pathname_pattern(pathname)) {
            // A relative path replaces the last segment of the base URL's path.
            const std::string base_path = escape_pattern_string(shell::url::pathname(*base));
            // For base path "/a/b" and pathname "c*", the last slash is at 2, so "/a/" is kept and
            // the result is "/a/c*".
            if (const auto slash = base_path.rfind('/'); slash != std::string::npos) {
                pathname = base_path.substr(0, slash + 1) + pathname;
            }
        }
        result.pathname = std::move(pathname);
    }
    if (init.search) {
        std::string_view search = *init.search;
        if (search.starts_with('?')) {
            search.remove_prefix(1);
        }
        result.search = std::string(search);
    }
    if (init.hash) {
        std::string_view hash = *init.hash;
        if (hash.starts_with('#')) {
            hash.remove_prefix(1);
        }
        result.hash = std::string(hash);
    }
    return result;
}

// `out` is written only on success. Returning Result<void> lets create() put the calls for several
// components in one list.
Result<void> compile_into(Component& out, std::string_view text, EncodingCallback encode,
                          const Options& options) {
    auto component = compile_component(text, encode, options);
    if (!component) {
        return std::unexpected(component.error());
    }
    out = std::move(*component);
    return {};
}

}  // namespace

Result<UrlPattern> create(const PatternInit& init) {
    auto resolved = resolve(init);
    if (!resolved) {
        return std::unexpected(resolved.error());
    }
    PatternInit& p = *resolved;
    // After this loop all eight texts are set, which the unchecked dereferences below rely on.
    for (auto* text : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname,
                       &p.search, &p.hash}) {
        if (!*text) {
            *text = "*";
        }
    }
    // A parsed URL does not carry its scheme's default port, so "https" with port "443" is
    // rewritten to match such URLs. The comparison is on the pattern text: "http{s}?" is no scheme
    // name and leaves the port alone.
    if (const auto default_port = shell::url::default_port(*p.protocol);
        shell::url::is_special(*p.protocol) && default_port &&
        *p.port == std::to_string(*default_port)) {
        p.port = "";
    }
    UrlPattern pattern;
    const EncodingCallback hostname_encoding =
        is_ipv6_hostname_pattern(*p.hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname;
    // The braced list is built in full first, so all five components are compiled before any
    // result is checked; if several fail, the first in list order is reported.
    for (auto result :
         {compile_into(pattern.protocol, *p.protocol, canonicalize_protocol, default_options),
          compile_into(pattern.username, *p.username, canonicalize_username, default_options),
          compile_into(pattern.password, *p.password, canonicalize_password, default_options),
          compile_into(pattern.hostname, *p.hostname, hostname_encoding, hostname_options),
          compile_into(pattern.port, *p.port, canonicalize_port, default_options)}) {
        if (!result) {
            return std::unexpected(result.error());
        }
    }
    // A hierarchical path for the special schemes; any other scheme's path is opaque text.
    const bool special = matches_special_scheme(pattern.protocol);
    // With pathname_options a ':name' group stops at '/', so "/:id" matches "/7" but not "/7/x";
    // default_options sets no such stop.
    for (auto result :
         {compile_into(pattern.pathname, *p.pathname,
                       special ? canonicalize_pathname : canonicalize_opaque_pathname,
                       special ? pathname_options : default_options),
          compile_into(pattern.search, *p.search, canonicalize_search, default_options),
          compile_into(pattern.hash, *p.hash, canonicalize_hash, default_options)}) {
        if (!result) {
            return std::unexpected(result.error());
        }
    }
    return pattern;
}

Result<UrlPattern> create_from_constructor_string(std::string_view input,
                                                  std::optional<std::string_view> base_url) {
    auto init = parse_constructor_string(input);
    if (!init) {
        return std::unexpected(init.error());
    }
    // Checked before create(), which would fill the absent protocol with a wildcard instead of
    // failing.
    if (!base_url && !init->protocol) {
        return invalid("pattern \"" + std::string(input) + "\" is relative and has no base URL");
    }
    if (base_url) {
        init->base_url = std::string(*base_url);
    }
    return create(*init);
}

}  // namespace detail

namespace {

// Takes the result by value so that the pattern or the message can be moved out.
std::expected<UrlPattern, std::string> without_kind(detail::Result<UrlPattern> result) {
    if (!result) {
        return std::unexpected(std::move(result.error().message));
    }
    return std::move(*result);
}

}  // namespace

std::expected<UrlPattern, std::string> compile(std::string_view constructor_string) {
    return without_kind(detail::create_from_constructor_string(constructor_string, std::nullopt));
}

std::expected<UrlPattern, std::string> compile(std::string_view constructor_string,
                                               std::string_view base_url) {
    return without_kind(detail::create_from_constructor_string(constructor_string, base_url));
}

std::expected<PatternInit, std::string> parse_constructor_string(std::string_view input) {
    auto init = detail::parse_constructor_string(input);
    if (!init) {
        return std::unexpected(std::move(init.error().message));
    }
    return std::move(*init);
}

std::expected<UrlPattern, std::string> compile(const PatternInit& init) {
    return without_kind(detail::create(init));
}

bool matches(const UrlPattern& pattern, const shell::url::Url& url) {
    char port_text[8];
    std::string_view port;
    if (url.port) {
        // to_chars writes no terminator, so the view's length comes from the end pointer: 4 for
        // port 8443. The largest port, 65535, takes 5 of the 8 bytes.
        const auto end = std::to_chars(port_text, port_text + sizeof port_text, *url.port).ptr;
        port = std::string_view(port_text, static_cast<std::size_t>(end - port_text));
    }
    // Stands for an absent host, query or fragment, so a URL without a query and one with an empty
    // query match alike.
    const std::string_view no_value;
    if (!component_matches(pattern.protocol, url.scheme) ||
        !component_matches(pattern.hostname, url.host ? *url.host : no_value) ||
        !component_matches(pattern.port, port) ||
        !component_matches(pattern.username, url.username) ||
        !component_matches(pattern.password, url.password)) {
        return false;
    }
    // Serialising the path costs an allocation; a "*" pathname does not need it.
    if (!detail::matches_anything(pattern.pathname) &&
        !component_matches(pattern.pathname, shell::url::pathname(url))) {
        return false;
    }
    return component_matches(pattern.search, url.query ? *url.query : no_value) &&
           component_matches(pattern.hash, url.fragment ? *url.fragment : no_value);
}

}  // namespace shell::url_pattern
