// The shared record's item in the desktop session's Secret Service: a generic secret in the
// default collection, found by service, username and target="default" alone, as every app of
// the platform finds it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "signin/context.h"
#include "signin/record.h"

namespace signin {

// The stored record; none when there is no item or its secret is no valid record; an error
// text when the secret store fails (no Secret Service, locked collection, secret not UTF-8).
std::expected<std::optional<SharedRecord>, std::string> vault_load(const SigninContext& context);

// Sets the secret of the existing item, or creates the item in the default collection when
// there is none.
std::expected<void, std::string> vault_store(const SigninContext& context, std::string_view json);

// Deletes every matching item; no item is success.
std::expected<void, std::string> vault_clear(const SigninContext& context);

}  // namespace signin
