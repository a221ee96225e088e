#include "main/setup.h"

#include "desktop_bridge.h"
#include "main/init_script.h"
#include "main/locale.h"
#include "main/media_permissions.h"
#include "main/startup_steps.h"
#include "main/update/update_slot.h"
#include "shell/url/url.h"
#include "signin/signin_startup.h"
#include "signin/signin_switch.h"
#include "signin/signout_watcher.h"
#include "vesket/vesket_slot.h"

namespace app {
namespace {

// Whether `address` begins with "http" in any letter case. Start-up accepts a panel address
// whose scheme is written in capitals (the URL parser lower-cases it), so the window must
// treat it as the web address it is rather than fall back to the local page.
bool begins_with_http(std::string_view address) {
    constexpr std::string_view kHttp = "http";
    if (address.size() < kHttp.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kHttp.size(); ++i) {
        const char c = address[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kHttp[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::expected<StartPage, std::string> start_page_for(std::string_view start_address) {
    if (!begins_with_http(start_address)) {
        return shell::LocalPage{"index.html"};
    }
    const std::optional<shell::url::Url> parsed = shell::url::parse(start_address);
    if (!parsed) {
        return std::unexpected(std::string("invalid start address"));
    }
    return shell::ExternalUrl{shell::url::href(*parsed)};
}

shell::WindowOptions main_window_options(std::string title, StartPage page,
                                         std::string init_script) {
    shell::WindowOptions options;
    options.label = "main";
    options.title = std::move(title);
    options.width = 1280;
    options.height = 800;
    options.min_width = 480;
    options.min_height = 360;
    options.maximized = true;
    options.visible = true;
    options.init_script = std::move(init_script);
    options.address = std::move(page);
    return options;
}

std::expected<void, std::string> setup_app(shell::AppHandle app, const SetupInputs& inputs) {
    app.manage(UpdateSlot{});
    app.manage(VesketSlot{});

    // The ticket hand-off address when a shared record signs the panel in, else the panel.
    const std::string start_address = signin_startup(inputs.panel_address);

    auto start_page = start_page_for(start_address);
    if (!start_page) {
        return std::unexpected(start_page.error());
    }
    const std::string boot_lang = boot_language(read_locale_env());
    auto window = app.build_window(main_window_options(
        inputs.title, std::move(*start_page),
        main_window_init_script(inputs.panel_address, boot_lang, page::desktop_bridge_script())));
    if (!window) {
        return std::unexpected(window.error());
    }

    const shell::WebviewHandle webview = window->webview();
    // A web view that is already gone needs neither; set-up goes on.
    (void)webview.with_webview(enable_media_capture);
    if (begins_with_http(inputs.panel_address)) {
        (void)webview.with_webview(
            [host = permission_host_of(inputs.panel_address)](WebKitWebView* view) {
                install_permission_policy(view, host);
            });
    }
    // Read again: only with the shared sign-in on does anything watch for sign-outs.
    if (shared_signin_enabled()) {
        if (auto watching = install_signout_watch(*window, inputs.panel_address); !watching) {
            die(watching.error());
        }
    }
    return {};
}

}  // namespace app
