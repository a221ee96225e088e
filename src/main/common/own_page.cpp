#include "main/common/own_page.h"

#include "main/common/panel_address.h"
#include "shell/url/url.h"

namespace app {

bool is_own_page(const shell::WindowHandle& window, const shell::WebviewHandle& webview) {
    const std::optional<shell::url::Url> panel = shell::url::parse(panel_address);
    if (!panel) {
        return false;
    }
    const auto current_text = webview.url();
    if (!current_text) {
        return false;
    }
    const std::optional<shell::url::Url> current = shell::url::parse(*current_text);
    return current && current->scheme == "https" && current->host == panel->host &&
           window.label() == "main";
}

}  // namespace app
