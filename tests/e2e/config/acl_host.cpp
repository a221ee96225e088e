// A test host that runs the window shell with the program's real application context and
// permission table, but with a command handler of its own, and opens one window:
//
//   config_acl_host <window label> <address> <init script file>
//   config_acl_host --keys      prints the permission table's command keys, one a line
//
// <address> is an https/http address, or "app://localhost/<path>" for the local content. The
// init script runs in the window's main frame after the page API script; the end-to-end
// tests use it to call commands and report the answers.
//
// The handler answers every own command by its name, except the browser options ("pemi_*"),
// which it reports as not handled, as the program's dispatcher does.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "config/app_context.h"
#include "config/shell_config.h"
#include "shell/app.h"

namespace {

bool answer_by_name(shell::Invocation& call) {
    if (call.command.starts_with("pemi_")) {
        return false;
    }
    call.responder.respond(shell::Json(call.command));
    return true;
}

shell::WindowOptions window_options(std::string label, std::string_view address,
                                    std::string init_script) {
    constexpr std::string_view local_prefix = "app://localhost";
    shell::WindowOptions options;
    options.title = "config acl host " + label;
    options.label = std::move(label);
    options.init_script = std::move(init_script);
    if (address.starts_with(local_prefix)) {
        options.address = shell::LocalPage{std::string(address.substr(local_prefix.size()))};
    } else {
        options.address = shell::ExternalUrl{std::string(address)};
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--keys") {
        auto context = config::run_build_app_context_thread(config::compiled_local_assets());
        for (const auto& [key, entries] : context.permissions.allowed) {
            std::printf("%s\n", key.c_str());
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: config_acl_host <label> <address> <init script file>\n");
        return 64;
    }
    std::ifstream script_file(argv[3], std::ios::binary);
    if (!script_file) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 66;
    }
    std::ostringstream script;
    script << script_file.rdbuf();

    auto context = config::run_build_app_context_thread(config::compiled_local_assets());
    auto options = window_options(argv[1], argv[2], script.str());
    auto app =
        shell::build_app(config::to_shell_config(std::move(context)), answer_by_name,
                         [options](shell::AppHandle handle) -> std::expected<void, std::string> {
                             auto window = handle.build_window(options);
                             if (!window) {
                                 return std::unexpected(window.error());
                             }
                             return {};
                         });
    if (!app) {
        std::fprintf(stderr, "cannot build the app: %s\n", app.error().c_str());
        return 70;
    }
    return shell::run(std::move(*app));
}
