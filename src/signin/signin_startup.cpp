#include "signin/signin_startup.h"

#include <expected>

#include "signin/context.h"
#include "signin/lock.h"
#include "signin/marker.h"
#include "signin/net.h"
#include "signin/signin_log.h"
#include "signin/signin_switch.h"
#include "signin/signout_watcher.h"
#include "signin/url.h"
#include "signin/vault.h"

namespace app {
namespace {

// A refused record is of no use to any app of the platform any more: it goes. Anything else
// (no connection, a server fault, a bad answer) leaves it for the next start.
StartOutcome after_server_failure(const signin::SigninContext& context, signin::NetError error) {
    if (error == signin::NetError::Refused) {
        (void)signin::vault_clear(context);
        return StartOutcome::refused;
    }
    return StartOutcome::offline;
}

// Under device.lock: rotate the stored refresh token, store the rotated record, then mint the
// ticket. The lock is released when this returns, on every path.
std::expected<std::string, StartOutcome> hand_off(const signin::SigninContext& context,
                                                  std::string_view panel_address) {
    auto lock = signin::DeviceLock::acquire(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(StartOutcome::busy);
    }
    const auto loaded = signin::vault_load(context);
    if (!loaded) {
        return std::unexpected(StartOutcome::no_vault);
    }
    if (!*loaded) {
        return std::unexpected(StartOutcome::no_record);
    }
    const auto session = signin::refresh_session(context.client, (*loaded)->refresh_token);
    if (!session) {
        return std::unexpected(after_server_failure(context, session.error()));
    }
    // The old refresh token is spent now: the rotated one is stored before anything else.
    const auto rotated = signin::SharedRecord::create((*loaded)->user_id, session->refresh_token);
    if (!rotated || !signin::vault_store(context, rotated->to_json())) {
        return std::unexpected(StartOutcome::no_vault);
    }
    const auto ticket = signin::mint_ticket(context.client, session->access_token);
    if (!ticket) {
        return std::unexpected(after_server_failure(context, ticket.error()));
    }
    return signin::handoff_url(*ticket, signin::same_origin_path(panel_address));
}

}  // namespace

std::string_view start_outcome_word(StartOutcome outcome) {
    switch (outcome) {
        case StartOutcome::no_record:
            return "no-record";
        case StartOutcome::refused:
            return "refused";
        case StartOutcome::offline:
            return "offline";
        case StartOutcome::busy:
            return "busy";
        case StartOutcome::no_vault:
            return "no-vault";
    }
    return "offline";
}

std::string signin_startup(std::string_view panel_address) {
    if (!shared_signin_enabled()) {
        signin_log("start: off");
        return std::string(panel_address);
    }
    const signin::SigninContext context = signin::signin_context();
    // A sign-out from before this start must never reset this app's window.
    last_signed_out_at.exchange(signin::read_signed_out_at(context.dir));
    auto start = hand_off(context, panel_address);
    if (!start) {
        signin_log("start: own sign-in (" + std::string(start_outcome_word(start.error())) + ")");
        return std::string(panel_address);
    }
    signin_log("start: shared session → ticket hand-off");
    return std::move(*start);
}

}  // namespace app
