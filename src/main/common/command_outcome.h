// How a command answers the page: a JSON value on success (null, a flag, a text, an unsigned
// count or a structured value), an error text on failure. The window shell resolves the
// page's promise with the value or rejects it with the text.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace app {

using CommandOutcome = std::expected<nlohmann::json, std::string>;

inline CommandOutcome ok_null() {
    return nlohmann::json(nullptr);
}
inline CommandOutcome ok_flag(bool value) {
    return nlohmann::json(value);
}
inline CommandOutcome ok_text(std::string value) {
    return nlohmann::json(std::move(value));
}
inline CommandOutcome ok_count(std::uint64_t value) {
    return nlohmann::json(value);
}
inline CommandOutcome fail(std::string text) {
    return std::unexpected(std::move(text));
}

}  // namespace app
