// The four calls to the platform server's authentication API and the sign-out everywhere that
// every desktop app of the platform performs the same way.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "signin/context.h"
#include "signin/http.h"

namespace signin {

// Failure of a shared sign-in operation, with the word pages and logs show.
struct SigninError {
    enum class Kind { Busy, Refused, NoVault, Other };
    Kind kind;
    std::string text;  // Other only

    static SigninError busy() { return {Kind::Busy, {}}; }
    static SigninError refused() { return {Kind::Refused, {}}; }
    static SigninError no_vault() { return {Kind::NoVault, {}}; }
    static SigninError other(std::string text) { return {Kind::Other, std::move(text)}; }

    // "busy", "refused", "no-vault", or the text of Other.
    std::string word() const;
};

// Refused -> Refused; Unavailable -> Other "unavailable"; BadReply -> Other "bad-reply".
SigninError to_signin_error(NetError error);

struct RefreshedSession {
    std::string access_token;
    std::string refresh_token;
};

struct ClientSession {
    std::string user_id;
    std::string access_token;  // may be empty; no caller stores it
    std::string refresh_token;
};

// POST /api/auth/refresh {"refreshToken"}: needs string "token" and "refreshToken".
std::expected<RefreshedSession, NetError> refresh_session(const HttpClient& client,
                                                          std::string_view refresh_token);

// POST /api/sso/ticket {"panel":"pemi-desktop"} with the access token as bearer: needs a
// "ticket" string of at least 16 bytes.
std::expected<std::string, NetError> mint_ticket(const HttpClient& client,
                                                 std::string_view access_token);

// POST /api/sso/client-session {"ticket"}: needs "user" with a non-empty string "id", and the
// strings "token" (may be empty) and "refreshToken".
std::expected<ClientSession, NetError> exchange_ticket(const HttpClient& client,
                                                       std::string_view ticket);

// Under the device lock: load the record, tell the server to log its refresh token out
// everywhere (whatever the outcome), clear the item and move the sign-out marker on. Gives
// whether a record existed, or Busy / NoVault.
std::expected<bool, SigninError> sign_out_everywhere(const SigninContext& context);

}  // namespace signin
