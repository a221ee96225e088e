/*
 * Checks how an HTTP answer becomes either parsed JSON or one of three network errors, and how
 * those errors become the short words of a sign-in error. It also checks which header values may
 * be sent, and that a token breaking that rule ends the call with an error. The replies are built
 * in memory, so classification needs no server.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "signin/http.h"
#include "signin/net.h"

namespace {

using signin::NetError;

TEST(ReadReply, ClassifiesStatusThenBody) {
    struct Case {
        long status;
        bool complete;
        std::string body;
        std::optional<NetError> error;  // none: the body parses
    };
    // The status is judged first: 401 and 403 mean refused whatever the body holds, and other
    // codes outside 200 to 299 mean unavailable. Only then does the body count, so a cut-off body
    // is a bad reply even when its text parses, as with 200, false and {"a":1}. Any JSON value
    // will do, including a bare 7.
    const Case cases[] = {
        {403, true, R"({"token":"x"})", NetError::Refused},
        {403, true, "not json", NetError::Refused},
        {401, false, "", NetError::Refused},
        {500, true, R"({"ok":true})", NetError::Unavailable},
        {404, true, "", NetError::Unavailable},
        {302, true, "", NetError::Unavailable},
        {199, true, "{}", NetError::Unavailable},
        {300, true, "{}", NetError::Unavailable},
        {200, true, "not json", NetError::BadReply},
        {200, true, "", NetError::BadReply},
        {204, true, "", NetError::BadReply},
        {200, false, R"({"a":1})", NetError::BadReply},
        {200, true, "{\"a\":\"\xff\"}", NetError::BadReply},
        {200, true, R"({"a":1})", std::nullopt},
        {299, true, "[]", std::nullopt},
        {201, true, " 7 ", std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = signin::read_reply(signin::HttpReply{c.status, c.complete, c.body});
        if (c.error) {
            ASSERT_FALSE(result) << c.status << " " << c.body;
            EXPECT_EQ(result.error(), *c.error) << c.status << " " << c.body;
        } else {
            EXPECT_TRUE(result) << c.status << " " << c.body;
        }
    }
}

TEST(ReadReply, HeaderValues) {
    struct Case {
        std::string value;
        bool valid;
    };
    // Tab and bytes above 0x7f are allowed; the other control characters, including DEL, are not.
    // CR and LF matter most, since they would end the header and start another one.
    const Case cases[] = {
        {"", true},
        {"abc.DEF-123_~+/=", true},
        {"a b\tc", true},
        {"\xc3\xa9", true},
        {"a\rb", false},
        {"a\nb", false},
        {"tok\r\nX-Injected: 1", false},
        {std::string("a\0b", 3), false},
        {"\x01", false},
        {"\x7f", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signin::is_valid_header_value(c.value), c.valid) << c.value;
    }
}

TEST(ReadReply, InvalidBearerFailsBeforeAnyRequest) {
    // The sign-in host need not exist: the call must end before any name look-up.
    const auto client = signin::http_client();
    // The explicit length 3 keeps the NUL inside the token; without it the string would end after
    // "a".
    for (const std::string& token :
         {std::string("a\r\nb"), std::string("a\nb"), std::string("a\0b", 3)}) {
        auto ticket = signin::mint_ticket(client, token);
        ASSERT_FALSE(ticket);
        // A malformed token is reported as unavailable, not as refused: no server has turned it
        // down.
        EXPECT_EQ(ticket.error(), NetError::Unavailable);
    }
}

TEST(SigninError, Words) {
    EXPECT_EQ(signin::SigninError::busy().word(), "busy");
    EXPECT_EQ(signin::SigninError::refused().word(), "refused");
    EXPECT_EQ(signin::SigninError::no_vault().word(), "no-vault");
    // The text given to other becomes the word unchanged.
    EXPECT_EQ(signin::SigninError::other("bad-token").word(), "bad-token");
    EXPECT_EQ(signin::to_signin_error(NetError::Refused).word(), "refused");
    EXPECT_EQ(signin::to_signin_error(NetError::Unavailable).word(), "unavailable");
    EXPECT_EQ(signin::to_signin_error(NetError::BadReply).word(), "bad-reply");
}

}  // namespace
