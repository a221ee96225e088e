// The JSON text of a page call, parsed into the values the argument readers take.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "shell/invocation.h"

namespace shell::detail {

// Spare capacity after a body's last byte that lets the fast parser read the body in place;
// a body with less is copied once before parsing.
inline constexpr std::size_t json_body_padding = 64;

// The value of `body`, or nothing when it is not one valid JSON text. Accepts and rejects
// exactly what nlohmann's parser does and gives the same values; the parse runs at memory
// speed, so a large string argument costs about one copy.
std::optional<Json> parse_json_body(const std::string& body);

}  // namespace shell::detail
