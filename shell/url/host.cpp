// The host parser: IPv6 in brackets, opaque hosts of non-special schemes, and domains (which
// may turn out to be IPv4 addresses).
#include "url/internal.h"
#include "url/url.h"

namespace shell::url::detail {

std::optional<std::string> parse_opaque_host(std::u32string_view input) {
    for (char32_t c : input) {
        if (is_forbidden_host_code_point(c)) {
            return std::nullopt;
        }
    }
    return percent_encode(input, encode_set::c0_control);
}

std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return std::nullopt;
        }
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::nullopt;
        }
        return "[" + serialize_ipv6(*address) + "]";
    }
    if (is_opaque) {
        return parse_opaque_host(input);
    }
    if (input.empty()) {
        return std::nullopt;
    }
    // Percent-decode, then read the bytes as UTF-8 again (bad sequences become U+FFFD, which
    // domain to ASCII rejects).
    std::string encoded = utf8_encode(input);
    bool plain_ascii = true;
    for (char c : encoded) {
        plain_ascii = plain_ascii && c != '%' && static_cast<unsigned char>(c) < 0x80;
    }
    std::string domain =
        plain_ascii ? std::move(encoded) : utf8_encode(utf8_decode(percent_decode(encoded)));
    auto ascii_domain = domain_to_ascii(domain, false);
    if (!ascii_domain) {
        return std::nullopt;
    }
    if (ends_in_a_number(*ascii_domain)) {
        const auto ipv4 = parse_ipv4(*ascii_domain);
        if (!ipv4) {
            return std::nullopt;
        }
        return serialize_ipv4(*ipv4);
    }
    return ascii_domain;
}

}  // namespace shell::url::detail
