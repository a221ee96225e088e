// Building and running the application: the configuration the shell needs, the program's
// command handler and its set-up step.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/app_handle.h"
#include "shell/invocation.h"
#include "shell/page_api.h"
#include "shell/shell_config.h"

namespace shell {

// Runs once on the main thread after GTK started and before the event loop; may build windows.
using SetupStep = std::function<std::expected<void, std::string>(AppHandle)>;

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
