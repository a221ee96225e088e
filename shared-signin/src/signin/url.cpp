#include "signin/url.h"

#include "signin/text.h"
#include "tolvo_settings.h"

namespace signin {

std::string pct_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string same_origin_path(std::string_view address) {
    // Plain text rules rather than a URL parse: the other apps cut the path the same way, and
    // a bare "?query" or "/path" must work as well as a whole address.
    std::string_view text = trim_white_space(address);
    if (auto scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
        text.remove_prefix(scheme_end + 3);
    }
    const auto start = text.find_first_of("/?#");
    if (start == std::string_view::npos) {
        return "/";
    }
    std::string path = text[start] == '/' ? std::string(text.substr(start))
                                          : "/" + std::string(text.substr(start));
    std::size_t extra_slashes = 0;
    while (path.size() - extra_slashes > 1 && path.compare(extra_slashes, 2, "//") == 0) {
        ++extra_slashes;
    }
    path.erase(0, extra_slashes);
    return path.empty() ? "/" : path;
}

std::string handoff_url(std::string_view ticket, std::string_view next) {
    return std::string(tolvo::settings::signin_api_base) +
           "/api/sso/session?ticket=" + pct_encode(ticket) + "&next=" + pct_encode(next);
}

}  // namespace signin
