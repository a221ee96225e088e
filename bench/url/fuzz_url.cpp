// libFuzzer driver for the URL parser, built and run by bench/fuzz-url (clang only).
// Whatever parses must serialise to an href that parses to the same URL and the same href
// again: the program compares serialised URLs, so serialising must be stable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

namespace url = shell::url;

bool same(const url::Url& a, const url::Url& b) {
    return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
           a.host == b.host && a.port == b.port && a.has_opaque_path == b.has_opaque_path &&
           a.opaque_path == b.opaque_path && a.path == b.path && a.query == b.query &&
           a.fragment == b.fragment;
}

[[noreturn]] void fail(const char* what, std::string_view input, const std::string& detail) {
    std::fprintf(stderr, "%s\n  input: %.*s\n  %s\n", what, static_cast<int>(input.size()),
                 input.data(), detail.c_str());
    std::abort();
}

// The first byte picks a base URL, so relative parsing is covered too.
constexpr const char* kBases[] = {
    nullptr, "http://example.org/foo/bar?q#f", "file:///C:/dir/file", "sc://h/p/q", "about:blank",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char* base_text = kBases[data[0] % (sizeof kBases / sizeof kBases[0])];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)url::domain_to_ascii(input);
    (void)url::domain_to_ascii(input, true);

    const auto base = base_text ? url::parse(base_text) : std::nullopt;
    const auto parsed = url::parse(input, base ? &*base : nullptr);
    if (!parsed) {
        return 0;
    }
    const std::string href = url::href(*parsed);
    (void)url::origin(*parsed);
    (void)url::host(*parsed);
    const auto again = url::parse(href);
    if (!again) {
        fail("href does not parse", input, href);
    }
    if (!same(*parsed, *again)) {
        fail("href parses to other components", input, href + " -> " + url::href(*again));
    }
    if (url::href(*again) != href) {
        fail("href is not stable", input, href + " -> " + url::href(*again));
    }
    return 0;
}
