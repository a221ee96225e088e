#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/manifests.h"
#include "config/permission_table.h"
#include "main/dispatch.h"

namespace {

// The permission table admits three commands of the platform's browser that no family of this
// program serves; every other own command key must have a route, and every route a key.
const std::set<std::string> kAdmittedWithoutHandler = {"pemi_devtools", "pemi_private_window",
                                                       "pemi_set_options"};

TEST(Dispatcher, RoutesEveryOwnCommandOfThePermissionTable) {
    const auto table =
        config::resolve_permission_table(config::all_manifests(), config::app_capability());
    ASSERT_TRUE(table) << table.error();
    std::set<std::string> own_keys;
    for (const auto& [key, entries] : table->allowed) {
        if (!key.starts_with("plugin:") && !kAdmittedWithoutHandler.contains(key)) {
            own_keys.insert(key);
        }
    }
    std::multiset<std::string> routed;
    for (const std::string_view name : app::command_names()) {
        routed.emplace(name);
        EXPECT_EQ(app::find_command(name)->name, name);
    }
    EXPECT_EQ(std::set<std::string>(routed.begin(), routed.end()), own_keys);
    EXPECT_EQ(routed.size(), own_keys.size()) << "a name is routed twice";
}

TEST(Dispatcher, MatchesExactlyOnly) {
    for (const std::string& name : std::initializer_list<std::string>{
             "TTS_STOP", "tts_Stop", " tts_stop", "tts_stop ", "tts_sto", "tts_stopp", "tts",
             "pemi_devtools", "pemi_private_window", "pemi_set_options", "",
             "tolvo_signin_forget_here_", "plugin:app|version", std::string("tts_stop\0", 9)}) {
        EXPECT_EQ(app::find_command(name), nullptr) << '"' << name << '"';
    }
}

}  // namespace
