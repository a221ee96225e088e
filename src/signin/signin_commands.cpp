#include "signin/signin_commands.h"

#include <filesystem>
#include <optional>
#include <string>

#include "main/common/command_args.h"
#include "main/common/own_page.h"
#include "main/common/panel_address.h"
#include "shell/runtime.h"
#include "shell/url/url.h"
#include "signin/context.h"
#include "signin/dir.h"
#include "signin/marker.h"
#include "signin/signin_log.h"
#include "signin/signin_record_work.h"
#include "signin/signin_switch.h"
#include "signin/signout_watcher.h"
#include "signin/vault.h"

namespace app {
namespace {

using RecordWork = SigninWork (*)(const std::filesystem::path& dir, const std::string& value);

// The blocking work runs on the blocking pool; a job that did not complete is "worker", with
// no line (whatever the job may already have done).
SigninWork on_blocking_pool(std::function<SigninWork()> work) {
    auto done = shell::runtime::run_blocking<SigninWork>(std::move(work));
    if (!done) {
        return std::unexpected(std::string("worker"));
    }
    return std::move(*done);
}

CommandOutcome to_outcome(const SigninWork& work) {
    return work ? ok_flag(*work) : fail(work.error());
}

// The forget core of both forget commands.
SigninWork forget_shared_signin() {
    if (!shared_signin_enabled()) {
        return false;
    }
    return on_blocking_pool([dir = signin::signin_dir()] { return forget_shared_record(dir); });
}

CommandOutcome signin_state(shell::Invocation& call) {
    if (!is_own_page(call.window, call.webview)) {
        return fail("no");
    }
    bool signed_in = false;
    if (shared_signin_enabled()) {
        // No lock, no line, no server call: any failure reads as not signed in.
        const auto loaded = signin::vault_load(signin::signin_context());
        signed_in = loaded && loaded->has_value();
    }
    return nlohmann::json{{"signed_in", signed_in}};
}

// mint and share: the argument first (its error comes before any other check), then the page
// check, the switch and the blocking work.
std::expected<AsyncBody, std::string> record_command(shell::Invocation& call, std::string_view key,
                                                     RecordWork work) {
    ArgReader r(call);
    std::string value = r.string(key);
    if (!r) {
        return std::unexpected(r.error());
    }
    return [window = call.window, webview = call.webview, value = std::move(value), work] {
        if (!is_own_page(window, webview)) {
            return fail("no");
        }
        if (!shared_signin_enabled()) {
            return ok_flag(false);
        }
        return to_outcome(on_blocking_pool(
            [dir = signin::signin_dir(), value, work] { return work(dir, value); }));
    };
}

std::expected<AsyncBody, std::string> run_signin_mint(shell::Invocation& call) {
    return record_command(call, "access", mint_shared_record);
}

std::expected<AsyncBody, std::string> run_signin_share(shell::Invocation& call) {
    return record_command(call, "ticket", adopt_shared_ticket);
}

std::expected<AsyncBody, std::string> run_signin_forget(shell::Invocation&) {
    return [] { return to_outcome(forget_shared_signin()); };
}

// After the sign-out this window is reset at once; last_signed_out_at takes the marker this
// sign-out wrote, so the watcher does not reset it a second time.
CommandOutcome forget_here(const shell::WindowHandle& window, const shell::WebviewHandle& webview) {
    if (!is_own_page(window, webview)) {
        return fail("no");
    }
    const SigninWork removed = forget_shared_signin();
    if (!removed) {
        return fail(removed.error());
    }
    last_signed_out_at.exchange(signin::read_signed_out_at(signin::signin_dir()));
    signin_log("forget: this app clears its cookies now");
    (void)webview.clear_all_browsing_data();
    // The built-in address, not a command-line replacement of it.
    if (const std::optional<shell::url::Url> panel = shell::url::parse(panel_address)) {
        (void)webview.navigate(shell::url::href(*panel));
    }
    return ok_flag(*removed);
}

std::expected<AsyncBody, std::string> run_signin_forget_here(shell::Invocation& call) {
    return [window = call.window, webview = call.webview] { return forget_here(window, webview); };
}

constexpr CommandRoute kRoutes[] = {
    {"tolvo_signin_state", signin_state},
    {"tolvo_signin_mint", run_signin_mint},
    {"tolvo_signin_share", run_signin_share},
    {"tolvo_signin_forget", run_signin_forget},
    {"tolvo_signin_forget_here", run_signin_forget_here},
};

}  // namespace

std::span<const CommandRoute> signin_routes() {
    return kRoutes;
}

}  // namespace app
