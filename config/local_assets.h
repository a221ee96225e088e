// The local content the window shell serves on its local scheme: compiled-in pages stored
// Brotli-compressed, looked up by exact path.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct LocalAssets {
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;  // path -> Brotli bytes
    // Script hashes for a content security policy; the program sets none.
    std::vector<std::string> global_script_hashes;
    std::map<std::string, std::vector<std::string>, std::less<>> page_script_hashes;
};

// The assets compiled into this library ("/index.html", the placeholder page).
LocalAssets compiled_local_assets();

// The compressed bytes stored for exactly `path`, or nullptr.
const std::vector<std::uint8_t>* find_compressed_asset(const LocalAssets& assets,
                                                       std::string_view path);

// The decompressed content stored for exactly `path`; nullopt when there is none or it does
// not decompress.
std::optional<std::string> load_local_asset(const LocalAssets& assets, std::string_view path);

std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> data);

}  // namespace config
