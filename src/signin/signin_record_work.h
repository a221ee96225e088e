// The blocking work of the sign-in commands: it waits for device.lock, the secret store and
// the platform server, so it runs on the blocking pool, never on the main thread. Each call
// builds its own context and HTTP client, logs one line and gives a flag or the error word.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace app {

// true, or the word the page receives ("busy", "refused", "no-vault", ...).
using SigninWork = std::expected<bool, std::string>;

// Mints a ticket from the page's access token (sent as given), exchanges it and stores the
// record made from the answer. "bad-token" for a token of white space only.
SigninWork mint_shared_record(const std::filesystem::path& dir, const std::string& access);

// Exchanges a hand-off ticket (sent as given) and stores the record made from the answer.
// "bad-ticket" for a ticket of white space only.
SigninWork adopt_shared_ticket(const std::filesystem::path& dir, const std::string& ticket);

// Signs out everywhere; gives whether a record was removed.
SigninWork forget_shared_record(const std::filesystem::path& dir);

}  // namespace app
