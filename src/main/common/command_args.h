// Reads a command's arguments out of the page's payload. Each reader answers the value, or the
// complete error text the page receives: "invalid args `<key>` for command `<name>`: ...".
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/invocation.h"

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

// Reads one call's arguments in order and keeps the first error: after a failed read, later
// reads give empty values without looking, so the first bad key is the one the page hears.
// Read into a braced initialiser (evaluated left to right), then test the reader:
//     ArgReader r(call);
//     const SpeakArgs args{r.string("text"), r.opt_string("lang"), r.opt_f32("rate")};
//     if (!r) return fail(r.error());
// Each key is read once: its text is moved out of the payload, not copied.
class ArgReader {
public:
    ArgReader(std::string_view command, nlohmann::json* payload);
    // The call's arguments; a raw byte payload has no JSON to read from.
    explicit ArgReader(shell::Invocation& call);

    std::string string(std::string_view key);
    std::optional<std::string> opt_string(std::string_view key);
    std::optional<float> opt_f32(std::string_view key);
    std::optional<double> opt_f64(std::string_view key);
    std::optional<std::uint64_t> opt_u64(std::string_view key);

    explicit operator bool() const { return !error_; }
    // The first error's complete text; call only when the reader is false.
    const std::string& error() const { return *error_; }

private:
    template <class T>
    T keep(ArgResult<T> result);

    std::string_view command_;
    nlohmann::json* payload_;
    std::optional<std::string> error_;
};

}  // namespace app
