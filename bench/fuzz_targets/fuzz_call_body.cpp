// libFuzzer driver for a command call's body, built and run by bench/fuzz. The body parser must
// give what nlohmann's parser gives (verdict, values, number kinds), and the argument readers
// must read the same arguments, or the same first error, from both.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/common/command_args.h"
#include "shell/internal/json_body.h"

namespace {

using Json = nlohmann::json;

std::string kinds(const Json& value) {
    std::string out(1, static_cast<char>('a' + static_cast<int>(value.type())));
    if (value.is_structured()) {
        for (const auto& item : value) {
            out += kinds(item);
        }
    }
    return out;
}

// Everything one reader makes of a payload, as text: each argument or the first error.
std::string read_arguments(Json payload) {
    app::ArgReader reader("fuzz_command", &payload);
    const std::string text = reader.string("text");
    const auto lang = reader.opt_string("lang");
    const auto rate = reader.opt_f32("rate");
    const auto volume = reader.opt_f64("volume");
    const auto size = reader.opt_u64("size");
    if (!reader) {
        return "error: " + reader.error();
    }
    std::string out = text + "|" + lang.value_or("-") + "|";
    out += rate ? std::to_string(*rate) : "-";
    out += "|" + (volume ? std::to_string(*volume) : std::string("-"));
    out += "|" + (size ? std::to_string(*size) : std::string("-"));
    return out;
}

[[noreturn]] void differ(const char* what, const std::string& ours, const std::string& theirs) {
    std::fprintf(stderr, "%s differ:\n  ours:      %s\n  reference: %s\n", what, ours.c_str(),
                 theirs.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const Json reference = Json::parse(body, nullptr, false);
    const auto parsed = shell::detail::parse_json_body(body);
    if (parsed.has_value() == reference.is_discarded()) {
        differ("verdicts", parsed ? "accepted" : "refused",
               reference.is_discarded() ? "refused" : "accepted");
    }
    if (!parsed) {
        return 0;
    }
    const auto replace = Json::error_handler_t::replace;
    const std::string ours = parsed->dump(-1, ' ', false, replace);
    const std::string theirs = reference.dump(-1, ' ', false, replace);
    if (ours != theirs) {
        differ("values", ours, theirs);
    }
    if (kinds(*parsed) != kinds(reference)) {
        differ("kinds", kinds(*parsed), kinds(reference));
    }
    const std::string read_ours = read_arguments(*parsed);
    const std::string read_theirs = read_arguments(reference);
    if (read_ours != read_theirs) {
        differ("arguments", read_ours, read_theirs);
    }
    return 0;
}
