// Building and running the application: the configuration the shell needs, the program's
// command handler and its set-up step.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/permission_table.h"
#include "shell/app_handle.h"
#include "shell/invocation.h"

namespace shell {

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct ShellConfig {
    // Consulted for every page command before any handler runs.
    acl::PermissionTable permissions;
    // The plain bytes of the local content at `path` ("/index.html"), served on the local
    // scheme app://localhost; nullopt when there is none.
    std::function<std::optional<std::string>(std::string_view path)> local_asset;
    std::optional<WindowIcon> window_icon;
    // Scripts injected into every frame of every window before any page script, in order;
    // page_api_script() belongs here, first (it takes the top frame's key for the message route).
    std::vector<std::string> global_api_scripts;
    std::string name;
    std::string version;
    // Names the per-application data and cache folders.
    std::string identifier;
};

// Runs once on the main thread after GTK started and before the event loop; may build windows.
using SetupStep = std::function<std::expected<void, std::string>(AppHandle)>;

// The shell's page API script (window.__TL_SHELL__), as compiled into the shell.
std::string_view page_api_script();

class App {
public:
    explicit App(std::shared_ptr<detail::AppState> state);
    App(App&&) noexcept = default;
    App& operator=(App&&) noexcept = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    AppHandle handle() const;

private:
    friend int run(App&& app);
    std::shared_ptr<detail::AppState> state_;
};

std::expected<App, std::string> build_app(ShellConfig config, CommandHandler handler,
                                          SetupStep setup);

// Starts GTK (a GTK that cannot start: one message on standard error, the process stops),
// runs the set-up step (failure: message and error on standard error, the process stops),
// then the event loop until the last window closes or exit() is called. Returns the loop's
// exit code. Call on the thread that is to be the main thread.
int run(App&& app);

}  // namespace shell
