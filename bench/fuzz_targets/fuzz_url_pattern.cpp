// libFuzzer driver for the URL pattern compiler and matcher, built and run by bench/fuzz.
// Input: one flag byte (bit 0: compile as a remote entry of the permission table), then up to
// three fields separated by line feeds: the constructor string, a URL to match, and a base URL
// for a relative constructor string. Besides the sanitizers' faults it checks that a refusal
// has a text and that a successful component match answers one group per group name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/remote_pattern.h"
#include "url/url.h"
#include "url_pattern/url_pattern.h"

namespace {

namespace up = shell::url_pattern;

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "%s\n  input: %.*s\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

std::vector<std::string_view> fields_of(std::string_view text) {
    std::vector<std::string_view> fields;
    while (fields.size() < 2) {
        const std::size_t cut = text.find('\n');
        if (cut == std::string_view::npos) {
            break;
        }
        fields.push_back(text.substr(0, cut));
        text.remove_prefix(cut + 1);
    }
    fields.push_back(text);
    return fields;
}

void check_groups(const up::Component& component, std::string_view value, std::string_view input) {
    std::vector<std::optional<std::string>> groups;
    if (up::component_matches(component, value, &groups) &&
        groups.size() != component.group_names.size()) {
        fail("a match answers another number of groups than the component names", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool remote = (data[0] & 1) != 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto fields = fields_of(input);
    const std::string_view pattern_text = fields[0];
    const std::string_view url_text = fields.size() > 1 ? fields[1] : std::string_view();

    const auto compiled = remote ? shell::acl::compile_remote_entry_pattern(pattern_text)
                          : fields.size() > 2 ? up::compile(pattern_text, fields[2])
                                              : up::compile(pattern_text);
    if (!compiled) {
        if (compiled.error().empty()) {
            fail("a refusal without a text", input);
        }
        return 0;
    }
    const up::UrlPattern& pattern = *compiled;
    for (const up::Component* component :
         {&pattern.protocol, &pattern.username, &pattern.password, &pattern.hostname, &pattern.port,
          &pattern.pathname, &pattern.search, &pattern.hash}) {
        check_groups(*component, url_text, input);
        check_groups(*component, component->pattern, input);
    }
    if (const auto url = shell::url::parse(url_text)) {
        (void)up::matches(pattern, *url);
    }
    return 0;
}
