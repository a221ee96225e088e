#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/common/base64.h"

namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct DecodeCase {
    std::string input;
    std::string bytes;
};

TEST(DecodeBase64, DecodesLeniently) {
    const std::vector<DecodeCase> cases = {
        {"", ""},
        {"=", ""},
        {"=QUJD", ""},
        {"QUJD", "ABC"},
        {"QUJDRA", "ABCD"},
        {"QUJDREU", "ABCDE"},
        {"QUJDR", "ABC"},  // a lone final letter adds nothing
        {"QUJDREU=", "ABCDE"},
        {"QUJDRA==", "ABCD"},
        {" Q U\tJ\nD\r ", "ABC"},
        {"\n\nQUJD\r\nREVG\n", "ABCDEF"},
        {"QUJD=!!**-_", "ABC"},  // nothing after the first "=" is looked at
        {"QUJD=QUJD", "ABC"},
        {"+/+/", "\xfb\xff\xbf"},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    };
    for (const auto& c : cases) {
        const auto decoded = app::decode_base64(c.input);
        ASSERT_TRUE(decoded.has_value()) << c.input;
        EXPECT_EQ(as_text(*decoded), c.bytes) << c.input;
    }
}

TEST(DecodeBase64, RejectsBytesOutsideTheAlphabet) {
    const std::vector<std::string> inputs = {
        "QU-D", "QU_D", "QUJD!", "QUJD\v", "QUJ\xc3\xa9", "QU.D=", std::string("QU\0D", 4)};
    for (const std::string& input : inputs) {
        const auto decoded = app::decode_base64(input);
        ASSERT_FALSE(decoded.has_value()) << input;
        EXPECT_EQ(decoded.error(), "bad base64");
    }
}

TEST(DecodeBase64, LongInputMatchesAReferenceEncoding) {
    // Round trip of every byte value, with a blank that shifts the groups in the middle.
    std::string bytes;
    for (int i = 0; i < 3 * 256; ++i) {
        bytes += static_cast<char>(i % 256);
    }
    constexpr const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        const auto c = static_cast<unsigned char>(bytes[i + 2]);
        encoded += kAlphabet[a >> 2];
        encoded += kAlphabet[((a & 3) << 4) | (b >> 4)];
        encoded += kAlphabet[((b & 15) << 2) | (c >> 6)];
        encoded += kAlphabet[c & 63];
    }
    encoded.insert(501, " ");
    encoded.insert(203, "\r\n");
    const auto decoded = app::decode_base64(encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(as_text(*decoded), bytes);
}

}  // namespace
