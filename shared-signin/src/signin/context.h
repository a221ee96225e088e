// What every shared sign-in operation is given. Each user builds its own, always with the same
// values, so the other apps find the same item and directory.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "signin/dir.h"
#include "signin/http.h"

namespace signin {

// The secret-store item's service and user name.
struct VaultIds {
    std::string_view service = "io.tolvo.desktop.signin";
    std::string_view user = "shared";
};

inline VaultIds vault_ids() {
    return {};
}

inline constexpr std::chrono::nanoseconds kLockTimeout = std::chrono::seconds(3);

struct SigninContext {
    std::string service;
    std::string user;
    std::filesystem::path dir;
    std::chrono::nanoseconds lock_timeout;
    HttpClient client;
};

// The standard context: vault_ids, `dir`, a 3 s lock wait and a new http_client.
inline SigninContext signin_context(std::filesystem::path dir = signin_dir()) {
    const auto ids = vault_ids();
    return SigninContext{std::string(ids.service), std::string(ids.user), std::move(dir),
                         kLockTimeout, http_client()};
}

}  // namespace signin
