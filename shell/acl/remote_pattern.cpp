#include "acl/remote_pattern.h"

namespace shell::acl {

std::expected<url_pattern::UrlPattern, std::string> compile_remote_entry_pattern(
    std::string_view text) {
    auto init = url_pattern::parse_constructor_string(text);
    if (!init) {
        return std::unexpected(std::move(init.error()));
    }
    if (!init->protocol) {
        return std::unexpected("pattern \"" + std::string(text) + "\" names no protocol");
    }
    if (!init->search || init->search->empty()) {
        init->search = "*";
    }
    if (!init->hash || init->hash->empty()) {
        init->hash = "*";
    }
    if (!init->pathname || init->pathname->empty() || *init->pathname == "/") {
        init->pathname = "*";
    }
    return url_pattern::compile(*init);
}

}  // namespace shell::acl
