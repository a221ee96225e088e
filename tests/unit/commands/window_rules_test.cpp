#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop_bridge.h"
#include "main/common/panel_address.h"
#include "main/window/window_rules.h"
#include "tolvo_settings.h"

namespace {

using app::WindowSize;

TEST(ClampWindowSize, DefaultsThenRanges) {
    const struct {
        std::optional<double> width, height;
        WindowSize ctl, open;
    } cases[] = {
        {std::nullopt, std::nullopt, {1280, 800}, {1280, 800}},
        {100, 10000, {320, 4320}, {480, 4320}},
        {200, 200, {320, 240}, {480, 360}},
        {320, 240, {320, 240}, {480, 360}},
        {479.5, 359.5, {479.5, 359.5}, {480, 360}},
        {9000, -4, {7680, 240}, {7680, 360}},
        {1000, std::nullopt, {1000, 800}, {1000, 800}},
        {std::nullopt, 600, {1280, 600}, {1280, 600}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::clamp_window_size(app::kWindowCtlSize, c.width, c.height), c.ctl);
        EXPECT_EQ(app::clamp_window_size(app::kOpenWindowSize, c.width, c.height), c.open);
    }
}

TEST(CleanWindowLabel, KeepsLabelCharactersUpTo48) {
    const std::string sixty(60, 'x');
    const struct {
        std::optional<std::string> label;
        std::string cleaned;
    } cases[] = {
        {"tolvo battle!!", "tolvobattle"},
        {" !!", "tolvo-game"},
        {"", "tolvo-game"},
        {std::nullopt, "tolvo-game"},
        {sixty, std::string(48, 'x')},
        {"tolvo-battle_7", "tolvo-battle_7"},
        {"main", "main"},
        {"a\xC3\xA9z.b/c", "azbc"},
        {std::string(47, 'y') + "!!zz", std::string(47, 'y') + "z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::clean_window_label(c.label), c.cleaned) << (c.label ? *c.label : "(absent)");
    }
}

TEST(CheckPanelHostAddress, OnlyHttpsOnThePanelHost) {
    const std::string host(tolvo::settings::panel_host);
    using app::AddressCheck;
    const struct {
        std::string url;
        AddressCheck check;
        std::string normalized;
    } cases[] = {
        {"https://" + host + "/game?x=1#f", AddressCheck::accepted,
         "https://" + host + "/game?x=1#f"},
        {"HTTPS://" + host + ":8443", AddressCheck::accepted, "https://" + host + ":8443/"},
        {"http://" + host + "/", AddressCheck::foreign_host, ""},
        {"https://other.example/", AddressCheck::foreign_host, ""},
        {"https://sub." + host + "/", AddressCheck::foreign_host, ""},
        {"wss://" + host + "/", AddressCheck::foreign_host, ""},
        {"not an address", AddressCheck::bad_address, ""},
        {"/relative/path", AddressCheck::bad_address, ""},
        {"", AddressCheck::bad_address, ""},
    };
    for (const auto& c : cases) {
        const app::CheckedAddress checked =
            app::check_panel_host_address(c.url, app::panel_address);
        EXPECT_EQ(checked.check, c.check) << c.url;
        EXPECT_EQ(checked.normalized, c.normalized) << c.url;
    }
    EXPECT_EQ(app::check_panel_host_address("https://x/", "no panel").check,
              AddressCheck::no_panel_address);
}

TEST(ExtraWindowInitScript, PanelAddressNormalisedThenTheBridge) {
    const std::string bridge(page::desktop_bridge_script());
    EXPECT_EQ(app::extra_window_init_script(app::panel_address, bridge),
              "window.__TL_PANEL_URL=\"" + std::string(app::panel_address) + "\";\n" + bridge);
    EXPECT_EQ(app::extra_window_init_script("HTTPS://Panel.Example/a b?\"q\"", "B"),
              "window.__TL_PANEL_URL=\"https://panel.example/a%20b?%22q%22\";\nB");
    EXPECT_EQ(app::extra_window_init_script("no address", "B"), "");
}

}  // namespace
