// Whole-program benchmark of the shell's command channel: a page on the local scheme times
// round trips of a no-op command (10,000 calls) and of a call carrying 2.8 MiB of text, over
// the ipc scheme and, with a page policy that blocks it, over the script-message route.
// Prints one line per route and exits. Needs a display (run it under xvfb-run).
#include <cstdio>
#include <string>

#include "bench_page.h"
#include "shell/app.h"

namespace {

shell::acl::PermissionTable permissions() {
    shell::acl::PermissionEntry local;
    local.window_patterns = {{"bench-*"}};
    shell::acl::PermissionTable table;
    table.has_app_manifest = true;
    for (const char* name : {"noop", "text_length", "result"}) {
        table.allowed.emplace(name, shell::acl::share_entries({local}));
    }
    return table;
}

std::expected<void, std::string> open_window(const shell::AppHandle& app, const char* which) {
    shell::WindowOptions window;
    window.label = std::string("bench-") + which;
    window.title = window.label;
    window.address = shell::LocalPage{std::string(which) + ".html"};
    auto built = app.build_window(window);
    if (!built) {
        return std::unexpected(built.error());
    }
    return {};
}

bool handle(shell::Invocation& call) {
    const auto* args = std::get_if<shell::Json>(&call.payload);
    if (call.command == "noop") {
        call.responder.respond(shell::Json(nullptr));
    } else if (call.command == "text_length") {
        call.responder.respond(shell::Json((*args)["text"].get_ref<const std::string&>().size()));
    } else if (call.command == "result") {
        std::printf("%s\n", args->dump().c_str());
        std::fflush(stdout);
        call.responder.respond(shell::Json(nullptr));
        // One route after the other, so that they do not share the machine.
        if (call.window.label() == "bench-scheme" && !args->contains("error")) {
            (void)call.window.close();
            if (auto opened = open_window(call.app, "fallback"); !opened) {
                std::fprintf(stderr, "%s\n", opened.error().c_str());
                call.app.exit(1);
            }
        } else {
            call.app.exit(args->contains("error") ? 1 : 0);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    const std::string page(bench_page_html);
    // The same page with a policy that blocks fetch() to the ipc scheme.
    std::string fallback = page;
    fallback.insert(
        fallback.find("<title>"),
        "<meta http-equiv=\"Content-Security-Policy\" content=\"connect-src 'none'\">\n");

    shell::ShellConfig config;
    config.permissions = permissions();
    config.name = "ipc-bench";
    config.version = "0";
    config.identifier = "io.tolvo.bench.shellipc";
    config.global_api_scripts.emplace_back(shell::page_api_script());
    config.local_asset = [page, fallback](std::string_view path) -> std::optional<std::string> {
        if (path == "/scheme.html") {
            return page;
        }
        if (path == "/fallback.html") {
            return fallback;
        }
        return std::nullopt;
    };
    auto app = shell::build_app(std::move(config), handle,
                                [](shell::AppHandle app) { return open_window(app, "scheme"); });
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 1;
    }
    return shell::run(std::move(*app));
}
