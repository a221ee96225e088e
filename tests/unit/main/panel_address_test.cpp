/*
 * Checks the built-in panel address and the rule by which the first program argument may replace
 * it. An argument that fails the rule falls back to the built-in address without an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/common/panel_address.h"
#include "main/effective_address.h"
#include "tolvo_settings.h"

namespace {

TEST(PanelAddress, BuiltInAddress) {
    EXPECT_EQ(app::panel_address, "https://" + std::string(tolvo::settings::panel_host) +
                                      "/app/ormelith?standalone=1&sv=1.0.0.13");
}

// The argument must be an https address whose host equals the panel host, ignoring case. Port,
// user part, path and fragment are free, while a sub-domain or a trailing dot makes another host.
// Only args[1] is looked at, so a good address after "--unknown" has no effect.
TEST(EffectivePanelAddress, FirstArgumentOnTheSameHost) {
    const std::string host(tolvo::settings::panel_host);
    std::string upper_host = host;
    for (char& c : upper_host) {
        // std::toupper is undefined for negative values, which a plain char may hold, hence the
        // cast to unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string builtin(app::panel_address);
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Accepted arguments come back exactly as typed, capitals included, not in a normalised form.
    const std::vector<Case> cases = {
        {{"tolvo-ormelith"}, builtin},
        {{"tolvo-ormelith", builtin + "&x=1"}, builtin + "&x=1"},
        {{"tolvo-ormelith", "https://" + upper_host + "/app/ormelith"},
         "https://" + upper_host + "/app/ormelith"},
        {{"tolvo-ormelith", "HTTPS://" + host + "/other"}, "HTTPS://" + host + "/other"},
        {{"tolvo-ormelith", "https://" + host + ":8443/app"}, "https://" + host + ":8443/app"},
        {{"tolvo-ormelith", "https://user:pw@" + host + "/#frag"},
         "https://user:pw@" + host + "/#frag"},
        {{"tolvo-ormelith", "http://" + host + "/app/ormelith"}, builtin},
        {{"tolvo-ormelith", "https://other.example/app/ormelith"}, builtin},
        {{"tolvo-ormelith", "https://sub." + host + "/"}, builtin},
        {{"tolvo-ormelith", "/app/ormelith?standalone=1"}, builtin},
        {{"tolvo-ormelith", "not an address"}, builtin},
        {{"tolvo-ormelith", ""}, builtin},
        {{"tolvo-ormelith", "--unknown", builtin + "&x=2"}, builtin},
        {{"tolvo-ormelith", "https://" + host + "./"}, builtin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::effective_panel_address(c.args), c.expected)
            << (c.args.size() > 1 ? c.args[1] : "(none)");
    }
}

}  // namespace
