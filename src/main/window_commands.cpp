#include "main/window_commands.h"

#include <unistd.h>

#include <climits>
#include <optional>
#include <string>

#include "desktop_bridge.h"
#include "main/child_process.h"
#include "main/command_runner.h"
#include "main/os_error.h"
#include "main/panel_address.h"
#include "main/window_rules.h"
#include "shell/url/url.h"
#include "tolvo_settings.h"

namespace app {
namespace {

CommandOutcome from_window_op(const std::expected<void, std::string>& done) {
    return done ? ok_null() : fail(done.error());
}

CommandOutcome window_ctl(const shell::WindowHandle& window, const std::string& op,
                          std::optional<double> width, std::optional<double> height) {
    if (op == "size") {
        (void)window.set_fullscreen(false);
        (void)window.unmaximize();
        const WindowSize size = clamp_window_size(kWindowCtlSize, width, height);
        if (auto sized = window.set_size(size.width, size.height); !sized) {
            return fail(sized.error());
        }
        (void)window.center();
        return ok_null();
    }
    if (op == "close") {
        return from_window_op(window.close());
    }
    if (op == "front") {
        (void)window.show();
        return from_window_op(window.set_focus());
    }
    if (op == "framed") {
        return from_window_op(window.set_decorations(true));
    }
    if (op == "frameless") {
        return from_window_op(window.set_decorations(false));
    }
    if (op == "maximize") {
        return from_window_op(window.maximize());
    }
    if (op == "fullscreen") {
        return from_window_op(window.set_fullscreen(true));
    }
    return fail("tolvo_window_ctl: unknown op");
}

struct OpenWindowArgs {
    std::string url;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::string> label;
    std::optional<std::string> title;
};

CommandOutcome open_window(const shell::AppHandle& app, const OpenWindowArgs& args) {
    const CheckedAddress address = check_panel_host_address(args.url, panel_address);
    switch (address.check) {
        case AddressCheck::no_panel_address:
            return fail("tolvo_open_window: no panel address");
        case AddressCheck::bad_address:
            return fail("tolvo_open_window: bad address");
        case AddressCheck::foreign_host:
            return fail("tolvo_open_window: foreign host refused");
        case AddressCheck::accepted:
            break;
    }
    const std::string label = clean_window_label(args.label);
    if (const std::optional<shell::WindowHandle> existing = app.get_window(label)) {
        (void)existing->show();
        (void)existing->set_focus();
        return ok_null();
    }

    const WindowSize size = clamp_window_size(kOpenWindowSize, args.width, args.height);
    shell::WindowOptions options;
    options.label = label;
    options.title = args.title.value_or(std::string(tolvo::settings::platform_name_fa));
    options.width = size.width;
    options.height = size.height;
    options.focused = true;
    options.init_script = extra_window_init_script(panel_address, page::desktop_bridge_script());
    options.address = shell::ExternalUrl{address.normalized};
    const auto window = app.build_window(std::move(options));
    if (!window) {
        return fail(window.error());
    }
    (void)window->set_focus();
    return ok_null();
}

// The path of this program's own executable.
std::expected<std::string, std::string> own_executable() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length < 0) {
        return std::unexpected(os_error_text(errno));
    }
    if (static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::unexpected(os_error_text(ENAMETOOLONG));
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

CommandOutcome open_app_window(const std::string& url) {
    const CheckedAddress address = check_panel_host_address(url, panel_address);
    switch (address.check) {
        case AddressCheck::no_panel_address:
            return fail("tolvo_open_app_window: no panel address");
        case AddressCheck::bad_address:
            return fail("bad address");
        case AddressCheck::foreign_host:
            return fail("foreign host refused");
        case AddressCheck::accepted:
            break;
    }
    const auto executable = own_executable();
    if (!executable) {
        return fail(executable.error());
    }
    const ProcessSpec spec{
        .program = *executable, .args = {address.normalized}, .search_path = false, .quiet = false};
    if (auto started = start_unwaited(spec); !started) {
        return fail(os_error_text(started.error()));
    }
    return ok_null();
}

}  // namespace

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

void run_window_ctl(shell::Invocation& call) {
    const CommandArgs args = args_of(call);
    auto op = read_string(args, "op");
    if (!op) {
        return answer_now(call, fail(op.error()));
    }
    auto width = read_optional_f64(args, "width");
    if (!width) {
        return answer_now(call, fail(width.error()));
    }
    auto height = read_optional_f64(args, "height");
    if (!height) {
        return answer_now(call, fail(height.error()));
    }
    answer_later(call, [window = call.window, op = std::move(*op), width = *width,
                        height = *height] { return window_ctl(window, op, width, height); });
}

void run_open_window(shell::Invocation& call) {
    const CommandArgs args = args_of(call);
    OpenWindowArgs read;
    auto url = read_string(args, "url");
    if (!url) {
        return answer_now(call, fail(url.error()));
    }
    read.url = std::move(*url);
    auto width = read_optional_f64(args, "width");
    if (!width) {
        return answer_now(call, fail(width.error()));
    }
    read.width = *width;
    auto height = read_optional_f64(args, "height");
    if (!height) {
        return answer_now(call, fail(height.error()));
    }
    read.height = *height;
    auto label = read_optional_string(args, "label");
    if (!label) {
        return answer_now(call, fail(label.error()));
    }
    read.label = std::move(*label);
    auto title = read_optional_string(args, "title");
    if (!title) {
        return answer_now(call, fail(title.error()));
    }
    read.title = std::move(*title);
    answer_later(call, [app = call.app, read = std::move(read)] { return open_window(app, read); });
}

void run_open_app_window(shell::Invocation& call) {
    auto url = read_string(args_of(call), "url");
    if (!url) {
        return answer_now(call, fail(url.error()));
    }
    answer_now(call, open_app_window(*url));
}

void run_gate(shell::Invocation& call) {
    if (!is_own_page(call.window, call.webview)) {
        return answer_now(call, fail("gate: not the application's own page"));
    }
    answer_now(call, from_window_op(call.window.show()));
}

void run_app_ready(shell::Invocation& call) {
    if (!is_own_page(call.window, call.webview)) {
        return answer_now(call, fail("ready: not the application's own page"));
    }
    answer_now(call, ok_null());
}

}  // namespace app
