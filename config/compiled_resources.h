// Access to the data compiled into this library at build time (placeholder page, window icon).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace config {

// The bytes of one compiled-in resource, by its name under the library's resource prefix
// (e.g. "index.html.br"); nullopt when it is not there.
std::optional<std::vector<std::uint8_t>> compiled_resource(std::string_view name);

}  // namespace config
