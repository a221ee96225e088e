// Reads a command's arguments out of the page's payload. Each reader answers the value, or the
// complete error text the page receives: "invalid args `<key>` for command `<name>`: ...".
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

struct CommandArgs {
    std::string_view command;
    // The JSON payload, or null when the call carried a raw byte body.
    const nlohmann::json* payload = nullptr;
};

template <class T>
using ArgResult = std::expected<T, std::string>;

ArgResult<std::string> read_string(const CommandArgs& args, std::string_view key);
ArgResult<std::optional<std::string>> read_optional_string(const CommandArgs& args,
                                                           std::string_view key);
// Any JSON number, as a 32-bit float.
ArgResult<std::optional<float>> read_optional_f32(const CommandArgs& args, std::string_view key);
// Any JSON number, as a 64-bit float.
ArgResult<std::optional<double>> read_optional_f64(const CommandArgs& args, std::string_view key);
// A non-negative integer that fits 64 bits.
ArgResult<std::optional<std::uint64_t>> read_optional_u64(const CommandArgs& args,
                                                          std::string_view key);

// How the JSON reader names a value that is not of the expected kind, e.g.
// "invalid type: string \"x\", expected f32".
std::string invalid_type_text(const nlohmann::json& value, std::string_view expected);

}  // namespace app
