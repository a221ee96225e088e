// A small program on the shell layer for its end-to-end tests: a handful of commands, a small
// permission table, and one window on the address given on the command line.
//
//   shell_test_host <address> [--label L] [--init-script FILE] [--local-dir DIR]
//
// <address> is an external address, or "local:<path>" for a page of the local content,
// which is served from --local-dir. The permission table admits its commands for local pages
// and for https pages of $TOLVO_PANEL_HOST, in windows labelled "main" or "test-*".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <webkit2/webkit2.h>

#include "acl/remote_pattern.h"
#include "shell/app.h"
#include "shell/runtime.h"
#include "url_pattern/url_pattern.h"

namespace {

// Only the address has to be given. The default label "main" is one of the two window patterns in
// permissions(), so a run without --label has its commands admitted.
struct Options {
    std::string address;
    std::string label = "main";
    std::string init_script;
    std::string local_dir;
};

// A file that cannot be opened gives no value, while an empty file gives an empty string, so
// callers can tell the two apart.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// permissions() admits each name listed here and handle() has a branch for it, except "unhandled",
// which has none, so that handle() returns false. A new command needs both the entry and the
// branch.
const char* own_commands[] = {
    "echo",          "fail",       "noop",         "script_text",        "unhandled",
    "winops",        "emit_event", "exit_with",    "text_length",        "blocking",
    "blocking_fail", "clear_data", "page_address", "answer_after_close", "note"};
const char* plugin_commands[] = {
    "plugin:event|listen",   "plugin:event|unlisten",    "plugin:event|emit",
    "plugin:event|emit_to",  "plugin:app|name",          "plugin:app|version",
    "plugin:app|identifier", "plugin:app|shell_version", "plugin:window|title"};

// Every command gets the same two entries, one for local pages and one for the remote pattern,
// with the same window labels. A pattern that does not compile comes back as the error, and main()
// then stops before building a window.
std::expected<shell::acl::PermissionTable, std::string> permissions() {
    const char* host = std::getenv("TOLVO_PANEL_HOST");
    auto pattern = shell::acl::compile_remote_entry_pattern(std::string("https://") +
                                                            (host ? host : "panel.tolvo.example"));
    if (!pattern) {
        return std::unexpected(pattern.error());
    }
    std::vector<shell::acl::LabelGlob> windows = {{"main"}, {"test-*"}};
    std::vector<shell::acl::PermissionEntry> entries(2);
    entries[0].context = shell::acl::ContextKind::local;
    entries[0].window_patterns = windows;
    entries[1].context = shell::acl::ContextKind::remote;
    entries[1].remote_pattern = *pattern;
    entries[1].window_patterns = windows;
    shell::acl::PermissionTable table;
    table.has_app_manifest = true;
    for (const char* name : own_commands) {
        table.allowed.emplace(name, shell::acl::share_entries(entries));
    }
    for (const char* name : plugin_commands) {
        table.allowed.emplace(name, shell::acl::share_entries(entries));
    }
    return table;
}

// The result points into call.payload, so it must not outlive the call; code that hands a value to
// spawned work copies it first. Null stands for a byte payload, JSON that is not an object, or a
// missing key. contains() has to come first, as operator[] on a const object cannot add a missing
// key.
const shell::Json* arg(const shell::Invocation& call, const char* key) {
    const auto* json = std::get_if<shell::Json>(&call.payload);
    if (!json || !json->is_object() || !json->contains(key)) {
        return nullptr;
    }
    return &(*json)[key];
}

// Window operations from a worker thread of the run time, in the order given.
void run_window_ops(shell::Invocation call) {
    // The captures are copies, so the work does not lean on call, which ends with this function.
    // The payload has to be JSON: std::get throws for any other alternative.
    shell::runtime::spawn([window = call.window, responder = call.responder,
                           payload = std::get<shell::Json>(call.payload)] {
        // Sends the error of a failed operation and returns false, which ends the && chain below.
        // If set_size() fails, center() and set_decorations() do not run and the final null is not
        // sent, so the page still gets a single answer.
        auto step = [&](std::expected<void, std::string> r) {
            if (!r) {
                responder.respond(std::unexpected(r.error()));
            }
            return r.has_value();
        };
        const double w = payload.value("width", 640.0);
        const double h = payload.value("height", 480.0);
        // A fullscreen or maximized window takes its size from the screen, so both states are left
        // before the size is set. Centring follows, so that it works with the new size.
        if (step(window.set_fullscreen(false)) && step(window.unmaximize()) &&
            step(window.set_size(w, h)) && step(window.center()) &&
            step(window.set_decorations(payload.value("decorations", true)))) {
            responder.respond(shell::Json(nullptr));
        }
    });
}

// True means the name is known and was dealt with here or passed to spawned work; false means this
// function did nothing with the call.
bool handle(shell::Invocation& call) {
    const std::string& name = call.command;
    if (name == "echo") {
        // A byte payload is answered with its length, so three bytes give {"bytes":3}; a JSON
        // payload comes back whole.
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.payload)) {
            call.responder.respond(shell::Json{{"bytes", bytes->size()}});
        } else {
            call.responder.respond(std::get<shell::Json>(call.payload));
        }
    } else if (name == "note") {
        // A command whose every run shows on standard output, so a test can tell it never ran.
        const auto* json = std::get_if<shell::Json>(&call.payload);
        std::printf("note: %s\n", json ? json->dump().c_str() : "(bytes)");
        // Output to a pipe is buffered in blocks, so without the flush the line could stay unseen
        // until the program ends.
        std::fflush(stdout);
        call.responder.respond(shell::Json(nullptr));
    } else if (name == "fail") {
        call.responder.respond(std::unexpected(std::string("failed on purpose")));
    } else if (name == "noop") {
        call.responder.respond(shell::Json(nullptr));
    } else if (name == "script_text") {
        // A text that would do something if the page ever ran an answer as script.
        call.responder.respond(shell::Json("window.__answer_was_run = true; \"</script>\""));
    } else if (name == "winops") {
        run_window_ops(call);
    } else if (name == "emit_event") {
        const auto* event = arg(call, "event");
        const auto* payload = arg(call, "payload");
        shell::runtime::spawn([app = call.app, responder = call.responder,
                               event = event ? event->get<std::string>() : std::string("test"),
                               payload = payload ? *payload : shell::Json(nullptr)] {
            app.emit(event, payload);
            responder.respond(shell::Json(nullptr));
        });
    } else if (name == "exit_with") {
        // A missing code, or one that is not an integer, gives status 0. This branch sends no
        // answer; the exit itself is the outcome.
        const auto* code = arg(call, "code");
        const int status = code && code->is_number_integer() ? code->get<int>() : 0;
        shell::runtime::spawn([app = call.app, status] { app.exit(status); });
    } else if (name == "clear_data" || name == "page_address") {
        // Web-view operations from a worker thread.
        shell::runtime::spawn(
            [webview = call.webview, responder = call.responder, clear = name == "clear_data"] {
                if (clear) {
                    auto done = webview.clear_all_browsing_data();
                    // Both arms are wrapped in shell::Reply because Json and std::unexpected share
                    // no common type for the conditional operator.
                    responder.respond(done ? shell::Reply(shell::Json(nullptr))
                                           : shell::Reply(std::unexpected(done.error())));
                    return;
                }
                auto address = webview.url();
                responder.respond(address ? shell::Reply(shell::Json(*address))
                                          : shell::Reply(std::unexpected(address.error())));
            });
    } else if (name == "answer_after_close") {
        // The window goes first; the answer then has no web view to reach.
        shell::runtime::spawn([window = call.window, responder = call.responder] {
            (void)window.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            responder.respond(shell::Json("too late"));
        });
    } else if (name == "text_length") {
        const auto* text = arg(call, "text");
        if (!text || !text->is_string()) {
            call.responder.respond(std::unexpected(std::string("text_length: no text")));
        } else {
            // size() counts UTF-8 bytes, not characters, so "é" gives 2.
            call.responder.respond(shell::Json(text->get_ref<const std::string&>().size()));
        }
    } else if (name == "blocking" || name == "blocking_fail") {
        const bool fail = name == "blocking_fail";
        shell::runtime::spawn([responder = call.responder, fail] {
            // The function given to run_blocking returns 42 or throws. A failed result is answered
            // with the fixed text "worker", so "boom" does not reach the page through this reply.
            auto result = shell::runtime::run_blocking<int>(std::function<int()>([fail] {
                if (fail) {
                    throw std::runtime_error("boom");
                }
                return 42;
            }));
            responder.respond(result ? shell::Reply(shell::Json(*result))
                                     : shell::Reply(std::unexpected(std::string("worker"))));
        });
    } else {
        return false;
    }
    return true;
}

std::optional<Options> parse_args(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument by moving the loop's own index, so the loop does not see it
        // again. With "--label test-1 local:/a", i goes from 1 to 2 here and the loop goes on at
        // 3. At the end of the list there is no value.
        auto value = [&]() -> std::optional<std::string> {
            return i + 1 < argc ? std::optional<std::string>(argv[++i]) : std::nullopt;
        };
        if (a == "--label") {
            options.label = value().value_or("");
        } else if (a == "--init-script") {
            // Unlike the other two options, which fall back to an empty string, a missing file
            // name or a file that cannot be opened rejects the whole command line.
            auto file = value();
            auto text = file ? read_file(*file) : std::nullopt;
            if (!text) {
                return std::nullopt;
            }
            options.init_script = *text;
        } else if (a == "--local-dir") {
            options.local_dir = value().value_or("");
        } else {
            // Any argument that is not one of the three options lands here, and the last one wins.
            options.address = a;
        }
    }
    if (options.address.empty()) {
        return std::nullopt;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse_args(argc, argv);
    if (!options) {
        std::fputs(
            "usage: shell_test_host <address> [--label L] [--init-script FILE] "
            "[--local-dir DIR]\n",
            stderr);
        return 2;
    }
    auto table = permissions();
    if (!table) {
        std::fprintf(stderr, "permission table: %s\n", table.error().c_str());
        return 2;
    }
    shell::ShellConfig config;
    config.permissions = std::move(*table);
    config.name = "shell-test-host";
    config.version = "0.0.1";
    config.identifier = "io.tolvo.test.shellhost";
    // Two by two pixels of four bytes each make the 16 bytes.
    config.window_icon = shell::WindowIcon{2, 2, std::vector<std::uint8_t>(16, 0xff)};
    // Without --local-dir nothing is served, and any path containing ".." is refused, even inside
    // a name such as "a..b". The path is appended with no separator, so "/srv" needs "/x.html" to
    // reach "/srv/x.html".
    config.local_asset = [dir = options->local_dir](std::string_view path) {
        if (dir.empty() || path.find("..") != std::string_view::npos) {
            return std::optional<std::string>();
        }
        return read_file(dir + std::string(path));
    };
    config.global_api_scripts.emplace_back(shell::page_api_script());
    // Lets the test pages see this run's key, so a test can check that no log line holds it.
    config.global_api_scripts.emplace_back(
        "window.__TEST_INVOKE_KEY__ = \"@@TOLVO_INVOKE_KEY@@\";");

    auto app = shell::build_app(std::move(config), handle, [opts = *options](shell::AppHandle app) {
        shell::WindowOptions window;
        window.label = opts.label;
        window.title = "shell test host";
        window.width = 800;
        window.height = 600;
        window.init_script = opts.init_script;
        if (opts.address.starts_with("local:")) {
            // Six is the length of "local:", so "local:/a.html" leaves "/a.html".
            window.address = shell::LocalPage{opts.address.substr(6)};
        } else {
            window.address = shell::ExternalUrl{opts.address};
        }
        auto built = app.build_window(window);
        if (!built) {
            // The type is spelled out in both returns because a lambda without a declared return
            // type needs them to be identical.
            return std::expected<void, std::string>(std::unexpected(built.error()));
        }
        // The pages' console lines go to standard output, where a failing test shows them.
        (void)built->webview().with_webview([](WebKitWebView* webview) {
            webkit_settings_set_enable_write_console_messages_to_stdout(
                webkit_web_view_get_settings(webview), TRUE);
        });
        return std::expected<void, std::string>();
    });
    if (!app) {
        std::fprintf(stderr, "build_app: %s\n", app.error().c_str());
        return 2;
    }
    return shell::run(std::move(*app));
}
