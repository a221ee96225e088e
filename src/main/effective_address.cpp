#include "main/effective_address.h"

#include "main/common/panel_address.h"
#include "shell/url/url.h"

namespace app {

std::string choose_panel_address(std::optional<std::string_view> candidate,
                                 std::string_view builtin) {
    if (!candidate) {
        return std::string(builtin);
    }
    const std::optional<shell::url::Url> given = shell::url::parse(*candidate);
    const std::optional<shell::url::Url> own = shell::url::parse(builtin);
    if (given && own && given->scheme == "https" && given->host && own->host &&
        *given->host == *own->host) {
        return std::string(*candidate);
    }
    return std::string(builtin);
}

std::string effective_panel_address(std::span<const std::string> args) {
    std::optional<std::string_view> candidate;
    if (args.size() > 1) {
        candidate = args[1];
    }
    return choose_panel_address(candidate, panel_address);
}

}  // namespace app
