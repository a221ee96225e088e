/*
 * Turns server answers into typed results and runs the shared sign-out. Each typed request goes
 * through call, which sends it, classifies the reply and guarantees a JSON object; the request's
 * own function then checks the members it needs and copies them out. A well-formed answer lacking
 * one of them is a BadReply, just like unreadable JSON. The sign-out bypasses call, since it has
 * no use for the answer, and does its work on the stored record and the marker under one device
 * lock.
 */
#include "signin/net.h"

#include "signin/lock.h"
#include "signin/marker.h"
#include "signin/vault.h"

namespace signin {
namespace {

using nlohmann::json;

// The answer of a call as a JSON object, or the call's NetError.
std::expected<json, NetError> call(const HttpClient& client, std::string_view path,
                                   const json& body,
                                   std::optional<std::string_view> bearer = std::nullopt) {
    auto reply = post_json(client, path, body, bearer);
    if (!reply) {
        return std::unexpected(reply.error());
    }
    auto answer = read_reply(*reply);
    // Valid JSON such as [] or 3 is refused here, so callers can look up members without testing
    // the type again.
    if (answer && !answer->is_object()) {
        return std::unexpected(NetError::BadReply);
    }
    return answer;
}

// The string member `key` of `object`, or nullptr when it is missing or not a string.
const std::string* string_member(const json& object, const char* key) {
    // The pointer refers into `object`, so it must not outlive it; callers copy the string while
    // their answer is still in scope.
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                       : nullptr;
}

}  // namespace

std::string SigninError::word() const {
    switch (kind) {
        case Kind::Busy:
            return "busy";
        case Kind::Refused:
            return "refused";
        case Kind::NoVault:
            return "no-vault";
        case Kind::Other:
            return text;
    }
    return text;
}

SigninError to_signin_error(NetError error) {
    switch (error) {
        case NetError::Refused:
            return SigninError::refused();
        case NetError::Unavailable:
            return SigninError::other("unavailable");
        case NetError::BadReply:
            return SigninError::other("bad-reply");
    }
    return SigninError::other("unavailable");
}

std::expected<RefreshedSession, NetError> refresh_session(const HttpClient& client,
                                                          std::string_view refresh_token) {
    auto answer = call(client, "/api/auth/refresh", json{{"refreshToken", refresh_token}});
    if (!answer) {
        return std::unexpected(answer.error());
    }
    const auto* token = string_member(*answer, "token");
    const auto* refreshed = string_member(*answer, "refreshToken");
    if (token == nullptr || refreshed == nullptr) {
        return std::unexpected(NetError::BadReply);
    }
    return RefreshedSession{*token, *refreshed};
}

std::expected<std::string, NetError> mint_ticket(const HttpClient& client,
                                                 std::string_view access_token) {
    auto answer = call(client, "/api/sso/ticket", json{{"panel", "pemi-desktop"}}, access_token);
    if (!answer) {
        return std::unexpected(answer.error());
    }
    const auto* ticket = string_member(*answer, "ticket");
    // A ticket of 15 bytes counts as a bad reply, one of 16 passes. The null test has to come
    // first.
    if (ticket == nullptr || ticket->size() < 16) {
        return std::unexpected(NetError::BadReply);
    }
    return *ticket;
}

std::expected<ClientSession, NetError> exchange_ticket(const HttpClient& client,
                                                       std::string_view ticket) {
    auto answer = call(client, "/api/sso/client-session", json{{"ticket", ticket}});
    if (!answer) {
        return std::unexpected(answer.error());
    }
    auto user = answer->find("user");
    // A missing user gives end(), which must not be dereferenced, so that comparison stands before
    // is_object.
    if (user == answer->end() || !user->is_object()) {
        return std::unexpected(NetError::BadReply);
    }
    const auto* id = string_member(*user, "id");
    const auto* token = string_member(*answer, "token");
    const auto* refresh = string_member(*answer, "refreshToken");
    if (id == nullptr || id->empty() || token == nullptr || refresh == nullptr) {
        return std::unexpected(NetError::BadReply);
    }
    return ClientSession{*id, *token, *refresh};
}

std::expected<bool, SigninError> sign_out_everywhere(const SigninContext& context) {
    // A time-out and a system error while locking both come out as Busy, with the record and the
    // marker untouched.
    auto lock = DeviceLock::acquire(context.dir, context.lock_timeout);
    if (!lock) {
        return std::unexpected(SigninError::busy());
    }
    // From here the lock's destructor releases it on every path.
    auto loaded = vault_load(context);
    // A failed load differs from a load that finds nothing: the first stops here, the second skips
    // the request but still clears the vault and moves the marker, then returns false.
    if (!loaded) {
        return std::unexpected(SigninError::no_vault());
    }
    const bool had_record = loaded->has_value();
    if (had_record) {
        // The server's answer does not matter: the local sign-out goes on regardless.
        post_json(context.client, "/api/auth/logout",
                  json{{"everywhere", true}, {"refreshToken", (*loaded)->refresh_token}});
    }
    // The marker is written only after the clearing succeeded, so the running apps that poll it
    // are not told of a sign-out whose record could not be removed.
    if (!vault_clear(context)) {
        return std::unexpected(SigninError::no_vault());
    }
    write_signed_out_at(context.dir);
    // The marker is already written at this point, so the next holder reads the new value. The
    // destructor then finds the lock no longer held and does nothing.
    lock->release();
    return had_record;
}

}  // namespace signin
