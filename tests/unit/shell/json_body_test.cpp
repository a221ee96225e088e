// The fast body parser must accept, refuse and read every text exactly as nlohmann's parser.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/internal/json_body.h"

namespace {

using shell::Json;
using shell::detail::parse_json_body;

// The kind of every value in document order: nlohmann's equality and its text do not tell a
// signed zero from an unsigned one, which the argument readers do.
std::string kinds(const Json& value) {
    std::string out(1, static_cast<char>('a' + static_cast<int>(value.type())));
    if (value.is_structured()) {
        for (const auto& item : value) {
            out += kinds(item);
        }
    }
    return out;
}

// Same verdict, same value, same kinds.
void expect_as_nlohmann(const std::string& text) {
    const Json reference = Json::parse(text, nullptr, false);
    const auto parsed = parse_json_body(text);
    ASSERT_EQ(parsed.has_value(), !reference.is_discarded()) << text;
    if (!parsed) {
        return;
    }
    EXPECT_EQ(parsed->dump(), reference.dump()) << text;
    EXPECT_EQ(kinds(*parsed), kinds(reference)) << text;
}

TEST(JsonBody, ReadsAndRefusesAsTheReferenceParser) {
    const std::vector<std::string> cases = {
        R"({"text":"hello","rate":1.5,"n":3})",
        R"({"a":1,"a":2})",  // a repeated key keeps its last value
        R"([0, -0, -0.0, 1e-7, -12, 18446744073709551615, 9223372036854775808])",
        "18446744073709551616",  // beyond 64 bits: a float
        "-9223372036854775809",
        "1e400",
        R"("\ud83d\ude00")",
        R"("\ud800")",  // lone surrogates
        R"("\udc00x")",
        R"("\u0000 \n \t \" \\ \/")",
        "\"\xc3\xa9\"",
        "\"\xff\"",          // not UTF-8
        "\"\xed\xa0\x80\"",  // an encoded surrogate
        "\xef\xbb\xbf{}",    // a byte order mark
        "",
        " ",
        "{} {}",
        "[1,]",
        "{\"a\":}",
        "nul",
        "  {\"nested\":[[[{\"x\":[true,false,null]}]]]}  ",
        std::string(2000, '[') + std::string(2000, ']'),  // deeper than the fast parser goes
    };
    for (const auto& text : cases) {
        expect_as_nlohmann(text);
    }
}

TEST(JsonBody, ReadsALargeStringWithOrWithoutSpareCapacity) {
    const std::string chunk(3 << 20, 'A');
    std::string tight = "{\"chunk\":\"" + chunk + "\"}";
    tight.shrink_to_fit();
    std::string roomy = tight;
    roomy.reserve(roomy.size() + shell::detail::json_body_padding);
    for (const std::string* body : {&tight, &roomy}) {
        const auto parsed = parse_json_body(*body);
        ASSERT_TRUE(parsed);
        EXPECT_EQ((*parsed)["chunk"].get_ref<const std::string&>(), chunk);
    }
    // The same parser again after a large text, with a small one.
    expect_as_nlohmann(R"({"after":[1,2,3]})");
}

}  // namespace
