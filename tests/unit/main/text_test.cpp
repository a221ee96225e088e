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

}  // namespace
