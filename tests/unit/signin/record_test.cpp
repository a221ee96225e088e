/*
 * Exercises the sign-in record that is shared as JSON: creation from a user id and token, the
 * character rule for tokens, the written form and the parser. Creation stamps the current time and
 * refuses values outside the limits, and the parser applies those limits again to text it is
 * given. The writer has one fixed layout, while the parser accepts more than the writer produces.
 */
#include <gtest/gtest.h>

#include <string>

#include "signin/dir.h"
#include "signin/record.h"

namespace {

// Exactly the shortest length accepted, so adding one character to it tests the character rule and
// not the length.
const std::string kToken = "abcdefghijklmnop";  // 16 bytes

TEST(SharedRecord, CreateChecksUserIdAndToken) {
    struct Case {
        std::string user_id;
        std::string token;
        bool valid;
    };
    // Both limits are tested from each side: a user id may have 1 to 64 bytes, a token 16 to 4096.
    // The user id allows letters, digits, '_' and '-', but not the '.' that a token may contain.
    const Case cases[] = {
        {"user_1-A", kToken, true},
        {std::string(64, 'u'), kToken, true},
        {std::string(65, 'u'), kToken, false},
        {"", kToken, false},
        {"user.name", kToken, false},
        {"user name", kToken, false},
        {"us\xc3\xa9r", kToken, false},
        {"u", std::string(15, 't'), false},
        {"u", std::string(16, 't'), true},
        {"u", std::string(4096, 't'), true},
        {"u", std::string(4097, 't'), false},
        {"u", kToken + " x", false},
        {"u", kToken + "%", false},
        {"u", kToken + "\xc3\xa9", false},
        {"u", "AZaz09+-./=_~AZaz09", true},
        {"u", "abc+def/ghi=jkl==", true},
    };
    for (const auto& c : cases) {
        const auto before = signin::now_ms();
        auto record = signin::SharedRecord::create(c.user_id, c.token);
        // Stops at the first mismatch and names the case.
        ASSERT_EQ(record.has_value(), c.valid) << c.user_id << " / " << c.token;
        if (record) {
            EXPECT_EQ(record->v, 1);
            EXPECT_EQ(record->user_id, c.user_id);
            EXPECT_EQ(record->refresh_token, c.token);
            // Only a lower bound: the stamp is taken inside create, after before was read.
            EXPECT_GE(record->updated_at, before);
        }
    }
}

TEST(SharedRecord, BadTokenChar) {
    struct Case {
        std::string text;
        bool bad;
    };
    // The character check knows nothing of length, so the empty text passes here although create
    // refuses it as a token. The NUL case needs the counted constructor, because a plain "\0"
    // literal would become an empty string.
    const Case cases[] = {
        {"", false},   {"AZaz09", false}, {"+-./=_~", false}, {" ", true},
        {"%", true},   {"a\nb", true},    {"\xc3\xa9", true}, {std::string(1, '\0'), true},
        {"a,b", true}, {"\"", true},      {"\x7f", true},     {"!", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signin::has_bad_token_char(c.text), c.bad) << '"' << c.text << '"';
    }
}

TEST(SharedRecord, JsonIsCompactInFieldOrder) {
    // Built field by field, bypassing create, so that the stamp is a known number and the whole
    // text can be compared.
    const signin::SharedRecord record{1, "u-1", kToken, 1700000000123};
    EXPECT_EQ(
        record.to_json(),
        R"({"v":1,"user_id":"u-1","refresh_token":"abcdefghijklmnop","updated_at":1700000000123})");
    // A negative stamp is written as it is, and the parser takes it back.
    const signin::SharedRecord negative{1, "u", kToken, -5};
    EXPECT_EQ(negative.to_json(),
              R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":-5})");

    auto made = signin::SharedRecord::create("u-1", kToken);
    ASSERT_TRUE(made);
    const auto text = made->to_json();
    EXPECT_TRUE(text.starts_with(R"({"v":1,"user_id":)")) << text;
    EXPECT_TRUE(text.ends_with(std::to_string(made->updated_at) + "}")) << text;
    // Closes the circle: what the writer produced is read back with the same stamp.
    EXPECT_EQ(signin::parse_shared_record(text)->updated_at, made->updated_at);
}

// The array form is positional: version, user id, token, stamp. Since it has no keys, its length
// must be exactly four.
TEST(SharedRecord, ParseAcceptsObjectInAnyOrderOrFourElementArray) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const std::string t = "\"" + kToken + "\"";
    const Case cases[] = {
        {"as written", R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":5})",
         true},
        {"any order", R"({"updated_at":5,"refresh_token":)" + t + R"(,"v":1,"user_id":"u"})", true},
        {"white space",
         " {\n \"v\" : 1 , \"user_id\":\"u\",\"refresh_token\":" + t + ",\"updated_at\":5 }\n",
         true},
        {"unknown key ignored",
         R"({"v":1,"user_id":"u","refresh_token":)" + t +
             R"(,"updated_at":5,"extra":{"a":1,"a":2}})",
         true},
        {"repeated unknown key ignored",
         R"({"x":1,"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":5,"x":2})", true},
        {"escaped key", R"({"\u0076":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":5})",
         true},
        {"array", R"([1,"u",)" + t + R"(,5])", true},
        {"negative stamp", R"([1,"u",)" + t + R"(,-5])", true},
        {"largest stamp", R"([1,"u",)" + t + R"(,9223372036854775807])", true},

        {"repeated key",
         R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":5,"v":1})", false},
        {"repeated key, other value",
         R"({"user_id":"x","v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":5})",
         false},
        {"missing key", R"({"v":1,"user_id":"u","refresh_token":)" + t + "}", false},
        {"version 2", R"({"v":2,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":5})",
         false},
        {"version 0", R"([0,"u",)" + t + R"(,5])", false},
        {"version 256", R"([256,"u",)" + t + R"(,5])", false},
        {"version -1", R"([-1,"u",)" + t + R"(,5])", false},
        {"version float", R"([1.0,"u",)" + t + R"(,5])", false},
        {"version string", R"(["1","u",)" + t + R"(,5])", false},
        {"stamp string", R"([1,"u",)" + t + R"(,"5"])", false},
        {"stamp float", R"([1,"u",)" + t + R"(,5.5])", false},
        {"stamp 2^63", R"([1,"u",)" + t + R"(,9223372036854775808])", false},
        {"stamp null", R"([1,"u",)" + t + R"(,null])", false},
        {"user id number", R"([1,7,)" + t + R"(,5])", false},
        {"bad user id", R"([1,"u.x",)" + t + R"(,5])", false},
        {"short token", R"([1,"u","short",5])", false},
        {"three elements", R"([1,"u",)" + t + "]", false},
        {"five elements", R"([1,"u",)" + t + R"(,5,6])", false},
        {"not JSON", "not json", false},
        {"trailing text", R"([1,"u",)" + t + R"(,5] x)", false},
        {"empty", "", false},
        {"null", "null", false},
        {"string", "\"x\"", false},
    };
    for (const auto& c : cases) {
        auto record = signin::parse_shared_record(c.text);
        EXPECT_EQ(record.has_value(), c.valid) << c.what << ": " << c.text;
        // The valid texts share one user id and token, so a single pair of checks serves both
        // forms. A record that was wrongly accepted has already failed above and is not examined
        // further.
        if (record && c.valid) {
            EXPECT_EQ(record->user_id, "u") << c.what;
            EXPECT_EQ(record->refresh_token, kToken) << c.what;
        }
    }
}

}  // namespace
