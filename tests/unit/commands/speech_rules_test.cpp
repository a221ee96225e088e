/*
 * Tests the pure rules that turn a speech request into command arguments: the rate factor becomes
 * a whole number, the language tag is cut to its first part, and text is cut by characters.
 * speak_arguments joins the rate and language rules, so its expected lists repeat values from the
 * tables before it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "main/speech/speech_rules.h"

namespace {

TEST(SpeechRate, FollowsTheFactorInSinglePrecision) {
    // Results stay within -90 and 100, and NaN gives 0. Halves round away from zero: 1.125 gives
    // 12.5 and so 13, 0.875 gives -12.5 and so -13.
    const struct {
        float rate;
        int value;
    } cases[] = {
        {1.0f, 0},
        {2.0f, 100},
        {0.1f, -90},
        {1.125f, 13},
        {0.875f, -13},
        {0.0f, -90},
        {-5.0f, -90},
        {7.0f, 100},
        {1.5f, 50},
        {1.006f, 1},
        {0.994f, -1},
        // In single precision (0.105 - 1) × 100 is exactly -89.5, which rounds away to -90;
        // in double precision it would be -89.4999..., giving -89.
        {0.105f, -90},
        {std::numeric_limits<float>::infinity(), 100},
        {-std::numeric_limits<float>::infinity(), -90},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::speech_rate_value(c.rate), c.value) << c.rate;
    }
}

TEST(SpeechLanguage, KeepsThePartBeforeTheFirstSeparator) {
    const struct {
        const char* lang;
        const char* code;
    } cases[] = {
        {"en_US", "en"}, {"fa-IR", "fa"}, {"de", "de"},         {"-x", ""},
        {"", ""},        {"_", ""},       {"zh-Hant_TW", "zh"}, {"pt_BR-x", "pt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::speech_language(c.lang), c.code) << c.lang;
    }
}

TEST(FirstScalars, CutsByCharactersNotBytes) {
    const std::string ascii(500, 'a');
    EXPECT_EQ(app::first_scalars(ascii, 400), std::string(400, 'a'));

    std::string two_byte;  // 401 times U+0634
    for (int i = 0; i < 401; ++i) {
        two_byte += "\xD8\xB4";
    }
    // Each character takes two bytes, so 400 of the 401 characters are 800 bytes.
    EXPECT_EQ(app::first_scalars(two_byte, 400), two_byte.substr(0, 800));

    const std::string mixed = "a\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a € 😀 z
    EXPECT_EQ(app::first_scalars(mixed, 1), "a");
    EXPECT_EQ(app::first_scalars(mixed, 2), "a\xE2\x82\xAC");
    EXPECT_EQ(app::first_scalars(mixed, 3), "a\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(app::first_scalars(mixed, 9), mixed);
    EXPECT_EQ(app::first_scalars("", 400), "");
    EXPECT_EQ(app::first_scalars("short", 400), "short");
}

TEST(SpeakArguments, RateThenLanguageThenEndOfOptionsThenTheText) {
    using Args = std::vector<std::string>;
    // Without a language there is no "-l" at all, whereas "-x" below still gives "-l" with an
    // empty code. The "--" keeps a text such as "-C" from being read as an option.
    EXPECT_EQ(app::speak_arguments("hello", std::nullopt, 1.0f), (Args{"-r", "0", "--", "hello"}));
    EXPECT_EQ(app::speak_arguments("hi", "en_US", 1.125f),
              (Args{"-r", "13", "-l", "en", "--", "hi"}));
    EXPECT_EQ(app::speak_arguments("  two words; $(x) \"q\"", "-x", 0.875f),
              (Args{"-r", "-13", "-l", "", "--", "  two words; $(x) \"q\""}));
    EXPECT_EQ(app::speak_arguments("-C", "fa-IR", 7.0f),
              (Args{"-r", "100", "-l", "fa", "--", "-C"}));
}

}  // namespace
