#include "main/window/window_commands.h"

#include <unistd.h>

#include <climits>
#include <optional>
#include <string>

#include "desktop_bridge.h"
#include "main/common/child_process.h"
#include "main/common/command_args.h"
#include "main/common/os_error.h"
#include "main/common/own_page.h"
#include "main/common/panel_address.h"
#include "main/window/window_rules.h"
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

struct WindowCtlArgs {
    std::string op;
    std::optional<double> width;
    std::optional<double> height;
};

std::expected<AsyncBody, std::string> run_window_ctl(shell::Invocation& call) {
    ArgReader r(call);
    WindowCtlArgs args{r.string("op"), r.opt_f64("width"), r.opt_f64("height")};
    if (!r) {
        return std::unexpected(r.error());
    }
    return [window = call.window, args = std::move(args)] {
        return window_ctl(window, args.op, args.width, args.height);
    };
}

std::expected<AsyncBody, std::string> run_open_window(shell::Invocation& call) {
    ArgReader r(call);
    OpenWindowArgs args{r.string("url"), r.opt_f64("width"), r.opt_f64("height"),
                        r.opt_string("label"), r.opt_string("title")};
    if (!r) {
        return std::unexpected(r.error());
    }
    return [app = call.app, args = std::move(args)] { return open_window(app, args); };
}

CommandOutcome run_open_app_window(shell::Invocation& call) {
    ArgReader r(call);
    const std::string url = r.string("url");
    return r ? open_app_window(url) : fail(r.error());
}

// tolvo_gate_open and tolvo_gate_show.
CommandOutcome run_gate(shell::Invocation& call) {
    if (!is_own_page(call.window, call.webview)) {
        return fail("gate: not the application's own page");
    }
    return from_window_op(call.window.show());
}

CommandOutcome run_app_ready(shell::Invocation& call) {
    if (!is_own_page(call.window, call.webview)) {
        return fail("ready: not the application's own page");
    }
    return ok_null();
}

constexpr CommandRoute kRoutes[] = {
    {"tolvo_window_ctl", run_window_ctl},
    {"tolvo_open_window", run_open_window},
    {"tolvo_open_app_window", run_open_app_window},
    {"tolvo_gate_open", run_gate},
    {"tolvo_gate_show", run_gate},
    {"tolvo_app_ready", run_app_ready},
};

}  // namespace

std::span<const CommandRoute> window_routes() {
    return kRoutes;
}

}  // namespace app
