/*
 * Checks the pieces that start-up is built from: the page the main window opens, its window
 * options, the permission rule for pages, the sign-in switches, the WebKit environment defaults
 * and the conversion of program arguments to text. Each is called directly, so no window is opened
 * here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "main/media_permissions.h"
#include "main/setup.h"
#include "main/startup_steps.h"
#include "signin/signin_cli.h"

namespace {

// Text that begins with "http" must parse as an address or is refused, so "http" and "httpx" are
// errors. Other text, even "htt" or nothing, selects the local index.html.
TEST(StartPage, ExternalLocalOrInvalid) {
    const auto external = app::start_page_for("https://panel.example/app?x=1");
    ASSERT_TRUE(external);
    EXPECT_EQ(std::get<shell::ExternalUrl>(*external).url, "https://panel.example/app?x=1");

    const auto normalised = app::start_page_for("HTTPS://PANEL.example");
    ASSERT_TRUE(normalised);
    // The address is stored in its parsed form: lower-case scheme and host, and "/" for the empty
    // path.
    EXPECT_EQ(std::get<shell::ExternalUrl>(*normalised).url, "https://panel.example/");

    for (const char* local : {"", "htt", "app://localhost/x", "index.html"}) {
        const auto page = app::start_page_for(local);
        ASSERT_TRUE(page) << local;
        EXPECT_EQ(std::get<shell::LocalPage>(*page).path, "index.html") << local;
    }

    for (const char* bad : {"http", "https://", "httpx"}) {
        const auto page = app::start_page_for(bad);
        ASSERT_FALSE(page) << bad;
        EXPECT_EQ(page.error(), "invalid start address");
    }
}

TEST(MainWindowOptions, Attributes) {
    const shell::WindowOptions options =
        app::main_window_options("Title", shell::LocalPage{"index.html"}, "script");
    EXPECT_EQ(options.label, "main");
    EXPECT_EQ(options.title, "Title");
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 800);
    EXPECT_EQ(options.min_width, 480);
    EXPECT_EQ(options.min_height, 360);
    EXPECT_TRUE(options.maximized);
    EXPECT_TRUE(options.visible);
    EXPECT_TRUE(options.focused);
    EXPECT_TRUE(options.resizable);
    EXPECT_TRUE(options.decorations);
    EXPECT_EQ(options.init_script, "script");
}

// A request passes when its kind is geolocation or user_media, the page address parses, and its
// host equals the given host. Scheme, port and path play no part. A missing page or a missing host
// refuses.
TEST(PermissionPolicy, OnlyLocationAndMediaOnThePanelHost) {
    using app::PermissionKind;
    const std::optional<std::string> host = "panel.example";
    struct Case {
        PermissionKind kind;
        std::optional<std::string_view> page;
        std::optional<std::string> host;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {PermissionKind::geolocation, "https://panel.example/app", host, true},
        {PermissionKind::user_media, "https://panel.example:8443/other", host, true},
        {PermissionKind::geolocation, "http://panel.example/", host, true},
        {PermissionKind::other, "https://panel.example/app", host, false},
        {PermissionKind::geolocation, "https://other.example/", host, false},
        {PermissionKind::user_media, "https://sub.panel.example/", host, false},
        {PermissionKind::geolocation, std::nullopt, host, false},
        {PermissionKind::geolocation, "not an address", host, false},
        {PermissionKind::geolocation, "https://panel.example/", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::permission_allowed(c.kind, c.page, c.host), c.allowed)
            << c.page.value_or("(none)");
    }
    // permission_host_of yields the form that the rule above compares with: lower case and without
    // the port, or nothing when the text is no address.
    EXPECT_EQ(app::permission_host_of("https://Panel.Example:444/a"), "panel.example");
    EXPECT_EQ(app::permission_host_of("nonsense"), std::nullopt);
}

// A switch counts only as a whole argument with exact case, but at any position, even the first.
// When both are given, state wins over signout whatever their order or number.
TEST(StartUp, SigninSwitchesAnywhereExactly) {
    using app::SigninSwitch;
    using Args = std::vector<std::string>;
    const struct {
        Args args;
        SigninSwitch job;
    } cases[] = {
        {{"prog", "https://x/", "--tolvo-signout"}, SigninSwitch::signout},
        {{"--tolvo-signin-state"}, SigninSwitch::state},
        {{"prog", "--tolvo-signout", "--tolvo-signin-state"}, SigninSwitch::state},
        {{"prog", "--tolvo-signin-state", "--tolvo-signout", "--tolvo-signout"},
         SigninSwitch::state},
        {{"prog", "--tolvo-signout=1", "--TOLVO-SIGNOUT", "--tolvo-signin-State"},
         SigninSwitch::none},
        {{"prog", " --tolvo-signout", "--tolvo-signout ", "-tolvo-signout"}, SigninSwitch::none},
        {{"prog"}, SigninSwitch::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::signin_switch_in(c.args), c.job) << testing::PrintToString(c.args);
    }
}

// A variable that exists is left alone even when it is empty. The environment belongs to the whole
// process, so the test sets or clears both variables before each call instead of relying on
// inherited values.
TEST(StartUp, WebkitDefaultsOnlyWhenAbsent) {
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "", 1);
    unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
    app::set_webkit_defaults();
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "");
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");

    // The roles are swapped so that each variable is seen once as preset and once as absent.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "0", 1);
    unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    app::set_webkit_defaults();
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
    EXPECT_STREQ(std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "0");
}

TEST(StartUp, ArgumentsAsText) {
    // The arguments are writable arrays because argv holds char*, to which a string literal does
    // not convert. The closing nullptr mirrors main and is not counted in the 2.
    char program[] = "tolvo-ormelith";
    char address[] = "https://panel.example/\xff";
    char* argv[] = {program, address, nullptr};
    // The byte 0xFF is not valid UTF-8 and arrives as U+FFFD, which is the three bytes EF BF BD.
    EXPECT_EQ(app::collect_arguments(2, argv),
              (std::vector<std::string>{"tolvo-ormelith", "https://panel.example/\xEF\xBF\xBD"}));
}

}  // namespace
