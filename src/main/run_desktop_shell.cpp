#include "main/run_desktop_shell.h"

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "config/local_assets.h"
#include "config/shell_config.h"
#include "main/dispatch.h"
#include "main/effective_address.h"
#include "main/locale.h"
#include "main/setup.h"
#include "main/startup_steps.h"
#include "shell/app.h"
#include "signin/signin_cli.h"

namespace app {
namespace {

// The command-line sign-in switches: the shared sign-in answers them here and the process
// ends, before anything touches the display. Output is flushed by then; nothing else of the
// program runs, so the process leaves at once.
void answer_signin_switches(std::span<const std::string> args) {
    const SigninSwitch job = signin_switch_in(args);
    if (job == SigninSwitch::none) {
        return;
    }
    std::_Exit(answer_signin_switch(job));
}

}  // namespace

void run_desktop_shell(int argc, char** argv) {
    // Built once, before anything else, on a thread of its own with an 8 MiB stack.
    config::AppContext context =
        config::run_build_app_context_thread(config::compiled_local_assets());

    const std::vector<std::string> args = collect_arguments(argc, argv);
    answer_signin_switches(args);

    set_webkit_defaults();
    std::string panel_address = effective_panel_address(args);
    std::string title = window_title_for_locale();
    SetupInputs inputs{.title = std::move(title), .panel_address = std::move(panel_address)};

    auto app = shell::build_app(config::to_shell_config(std::move(context)), dispatch_command,
                                [inputs = std::move(inputs)](shell::AppHandle handle) {
                                    return setup_app(handle, inputs);
                                });
    if (!app) {
        die("error while running tolvo desktop shell: " + app.error());
    }
    std::exit(shell::run(std::move(*app)));
}

}  // namespace app
