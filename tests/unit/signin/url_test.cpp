/*
 * Checks three sign-in helpers against tables of input and expected text. pct_encode turns raw
 * bytes into escapes, same_origin_path cuts an address down to a path, and handoff_url joins a
 * ticket and such a path into the address of the session endpoint. The cases share no state and
 * may run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "signin/url.h"
#include "tolvo_settings.h"

namespace {

TEST(SigninUrl, PctEncode) {
    struct Case {
        // A std::string, not a char pointer, because one case holds a NUL byte and needs an
        // explicit length.
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {" ", "%20"},
        {"/", "%2F"},
        {"\xc3\xa9", "%C3%A9"},
        {"a?b=c&d#e", "a%3Fb%3Dc%26d%23e"},
        {"+%", "%2B%25"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signin::pct_encode(c.text), c.encoded) << c.text;
    }
}

TEST(SigninUrl, SameOriginPath) {
    struct Case {
        std::string address;
        std::string path;
    };
    const Case cases[] = {
        {"https://panel.tolvo.example/app/ormelith?standalone=1&sv=1.0.0.13",
         "/app/ormelith?standalone=1&sv=1.0.0.13"},
        {"?q=1", "/?q=1"},
        {"#top", "/#top"},
        {"https://panel.tolvo.example", "/"},
        {"https://panel.tolvo.example?x", "/?x"},
        {"https://panel.tolvo.example#f", "/#f"},
        {"https://host//evil.example/x", "/evil.example/x"},
        {"https://host///x", "/x"},
        {"//", "/"},
        {"", "/"},
        {"   ", "/"},
        {"  /a/b?c  \n", "/a/b?c"},
        {"/already/a/path", "/already/a/path"},
        {"plain", "/"},
        {"https://h/a://b/c", "/a://b/c"},
        {"x://y://z/w", "/z/w"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signin::same_origin_path(c.address), c.path) << '"' << c.address << '"';
    }
}

TEST(SigninUrl, HandoffUrl) {
    const std::string base(tolvo::settings::signin_api_base);
    // The next value is escaped whole: its '&' becomes %26, so sv stays inside next and does not
    // turn into a parameter of the outer address.
    EXPECT_EQ(signin::handoff_url("tk-1234567890abcd", "/app/ormelith?standalone=1&sv=1.0.0.13"),
              base +
                  "/api/sso/session?ticket=tk-1234567890abcd"
                  "&next=%2Fapp%2Formelith%3Fstandalone%3D1%26sv%3D1.0.0.13");
    EXPECT_EQ(signin::handoff_url("a b/c", "/"),
              base + "/api/sso/session?ticket=a%20b%2Fc&next=%2F");
}

}  // namespace
