#include "main/speech/speech_rules.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace app {
namespace {

// Saturating float to 32-bit integer: NaN gives 0, values beyond the range its ends.
std::int32_t saturate_to_i32(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string_view first_scalars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t scalars = 0; at < text.size() && scalars < count; ++scalars) {
        // Skip the lead byte and the continuation bytes that follow it.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return text.substr(0, at);
}

int speech_rate_value(float rate) {
    float r = rate;
    if (r < 0.1f) {
        r = 0.1f;
    }
    if (r > 2.0f) {
        r = 2.0f;
    }
    const float x = (r - 1.0f) * 100.0f;
    const std::int32_t value = saturate_to_i32(std::round(x));
    return value < -100 ? -100 : (value > 100 ? 100 : value);
}

std::string_view speech_language(std::string_view lang) {
    return lang.substr(0, lang.find_first_of("-_"));
}

std::vector<std::string> speak_arguments(std::string_view text,
                                         std::optional<std::string_view> lang, float rate) {
    std::vector<std::string> args = {"-r", std::to_string(speech_rate_value(rate))};
    if (lang) {
        args.emplace_back("-l");
        args.emplace_back(speech_language(*lang));
    }
    // The text comes from a web page: "--" ends spd-say's options, so a text such as "-C" or
    // "--help" is spoken rather than taken as an option.
    args.emplace_back("--");
    args.emplace_back(text);
    return args;
}

}  // namespace app
