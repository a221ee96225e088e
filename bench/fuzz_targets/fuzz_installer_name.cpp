// libFuzzer driver for installer_file_name, built and run by bench/fuzz: compares its answer,
// name or refusal, with a plain step-by-step reading of its rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>
#include <string_view>

#include "main/common/installer_name.h"

namespace {

bool is_kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool has_accepted_ending(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const std::string_view ending : {".exe", ".msi", ".appimage", ".deb"}) {
        if (lower.ends_with(ending)) {
            return true;
        }
    }
    return false;
}

// The rules step by step: the last path component, its kept characters, dots trimmed at both
// ends, the length, the ending.
std::expected<std::string, std::string> plain_name(std::string_view proposed) {
    std::string_view last = proposed;
    for (std::size_t i = proposed.size(); i > 0; --i) {
        if (proposed[i - 1] == '/' || proposed[i - 1] == '\\') {
            last = proposed.substr(i);
            break;
        }
    }
    std::string name;
    for (const char c : last) {
        if (is_kept(c)) {
            name += c;
        }
    }
    while (!name.empty() && name.front() == '.') {
        name.erase(name.begin());
    }
    while (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    if (name.empty() || name.size() > 128) {
        return std::unexpected(std::string("bad installer name"));
    }
    if (!has_accepted_ending(name)) {
        return std::unexpected(std::string("unsupported installer kind"));
    }
    return name;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view proposed(reinterpret_cast<const char*>(data), size);
    if (app::installer_file_name(proposed) != plain_name(proposed)) {
        fail("the answer differs from the rules'");
    }
    return 0;
}
