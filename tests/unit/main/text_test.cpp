#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/common/text.h"

namespace {

TEST(ToValidUtf8, EachMaximalInvalidPartBecomesOneReplacement) {
    const std::string r = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {std::string("nul\0x", 5), std::string("nul\0x", 5)},
        {"\xD8\xB4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xD8\xB4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE2\x82", r},  // a sequence cut off at the end
        {"\xF0\x9F\x98"
         "z",
         r + "z"},                                     // cut off before another character
        {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},  // the next lead byte is read afresh
        {"\x80\x80", r + r},                           // lone continuation bytes
        {"\xC0\xAF", r + r},                           // an overlong form
        {"\xED\xA0\x80", r + r + r},                   // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},           // beyond U+10FFFF
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(app::to_valid_utf8(bytes), text) << bytes;
    }
}

TEST(LowerCase, AsciiOnlyOrFullUnicode) {
    const struct {
        std::string text, ascii, unicode;
    } cases[] = {
        {"Tool.APPIMAGE", "tool.appimage", "tool.appimage"},
        {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ
        {"\xC4\xB0", "\xC4\xB0", "i\xCC\x87"},                            // İ: two characters
        {"\xCE\xA3\xCE\xA9", "\xCE\xA3\xCE\xA9", "\xCF\x83\xCF\x89"},     // ΣΩ
        {"\xD8\xAA\xD9\x88", "\xD8\xAA\xD9\x88", "\xD8\xAA\xD9\x88"},     // no case
        {"\xE2\x84\xAA", "\xE2\x84\xAA", "k"},                            // the Kelvin sign
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::ascii_lower(c.text), c.ascii) << c.text;
        EXPECT_EQ(app::unicode_lower(c.text), c.unicode) << c.text;
    }
}

}  // namespace
