// The pure rules of the speech commands: the text cut, the rate and language options, and
// the argument list of the speaking process.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr std::size_t kLongestUtterance = 400;  // Unicode scalar values

// The first `count` Unicode scalar values of the valid UTF-8 `text` (all of a shorter text).
std::string_view first_scalars(std::string_view text, std::size_t count);

// The speech tool's rate, -100 … 100, from a rate factor: clamped to 0.1 … 2.0, then
// (r - 1) × 100 in single precision, rounded with halves away from zero.
int speech_rate_value(float rate);

// The language code of a tag or locale name: the part before its first "-" or "_".
std::string_view speech_language(std::string_view lang);

// The speaking process's arguments after the program name: "-r" R, then "-l" L when a
// language is given, then "--" and the text.
std::vector<std::string> speak_arguments(std::string_view text,
                                         std::optional<std::string_view> lang, float rate);

}  // namespace app
