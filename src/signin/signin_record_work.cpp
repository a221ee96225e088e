#include "signin/signin_record_work.h"

#include <string_view>

#include "signin/context.h"
#include "signin/lock.h"
#include "signin/net.h"
#include "signin/record.h"
#include "signin/signin_log.h"
#include "signin/text.h"
#include "signin/vault.h"

namespace app {
namespace {

using signin::SigninError;
using Done = std::expected<void, SigninError>;

// Only the user id and the refresh token of the answer are kept; its access token is dropped.
Done store_from_ticket(const signin::SigninContext& context, std::string_view ticket) {
    const auto session = signin::exchange_ticket(context.client, ticket);
    if (!session) {
        return std::unexpected(signin::to_signin_error(session.error()));
    }
    const auto record = signin::SharedRecord::create(session->user_id, session->refresh_token);
    if (!record || !signin::vault_store(context, record->to_json())) {
        return std::unexpected(SigninError::no_vault());
    }
    return {};
}

// What the page handed over: an access token is first turned into a ticket.
enum class Given { access_token, ticket };

// The lock is released when this returns, before the caller logs.
Done under_lock(const signin::SigninContext& context, std::string_view token, Given given) {
    auto lock = signin::DeviceLock::acquire(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(SigninError::busy());
    }
    if (given == Given::ticket) {
        return store_from_ticket(context, token);
    }
    const auto ticket = signin::mint_ticket(context.client, token);
    if (!ticket) {
        return std::unexpected(signin::to_signin_error(ticket.error()));
    }
    return store_from_ticket(context, *ticket);
}

SigninWork logged(std::string_view prefix, const Done& done) {
    if (done) {
        signin_log(std::string(prefix) + "shared record written");
        return true;
    }
    std::string word = done.error().word();
    signin_log(std::string(prefix) + word);
    return std::unexpected(std::move(word));
}

// Mint and adopt differ only in what they are given.
SigninWork store_shared_record(const std::filesystem::path& dir, const std::string& token,
                               Given given) {
    const bool minting = given == Given::access_token;
    const std::string_view prefix = minting ? "mint: " : "adopt: ";
    const signin::SigninContext context = signin::signin_context(dir);
    if (signin::trim_white_space(token).empty()) {
        // Nothing is locked or sent for an empty value.
        return logged(prefix,
                      std::unexpected(SigninError::other(minting ? "bad-token" : "bad-ticket")));
    }
    return logged(prefix, under_lock(context, token, given));
}

}  // namespace

SigninWork mint_shared_record(const std::filesystem::path& dir, const std::string& access) {
    return store_shared_record(dir, access, Given::access_token);
}

SigninWork adopt_shared_ticket(const std::filesystem::path& dir, const std::string& ticket) {
    return store_shared_record(dir, ticket, Given::ticket);
}

SigninWork forget_shared_record(const std::filesystem::path& dir) {
    const auto removed = signin::sign_out_everywhere(signin::signin_context(dir));
    if (!removed) {
        std::string word = removed.error().word();
        signin_log("forget: " + word);
        return std::unexpected(std::move(word));
    }
    signin_log(*removed ? "forget: record removed" : "forget: no record");
    return *removed;
}

}  // namespace app
