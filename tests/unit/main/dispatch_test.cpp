#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/dispatch.h"

namespace {

const std::vector<std::string> kCommands = {
    "tts_stop",
    "tts_speak",
    "tts_available",
    "tolvo_gate_open",
    "tolvo_gate_show",
    "tolvo_app_ready",
    "tolvo_window_ctl",
    "tolvo_open_window",
    "tolvo_signin_mint",
    "tolvo_update_begin",
    "tolvo_update_chunk",
    "tolvo_vesket_begin",
    "tolvo_vesket_chunk",
    "tolvo_signin_state",
    "tolvo_signin_share",
    "tolvo_vesket_cancel",
    "tolvo_vesket_launch",
    "tolvo_signin_forget",
    "tolvo_update_install",
    "tolvo_vesket_install",
    "tolvo_open_app_window",
    "tolvo_vesket_installed",
    "tolvo_signin_forget_here",
};

TEST(FindCommand, KnowsTheProgramsCommands) {
    for (const std::string& name : kCommands) {
        const app::CommandRoute* route = app::find_command(name);
        ASSERT_NE(route, nullptr) << name;
        EXPECT_EQ(route->name, name);
    }
}

TEST(FindCommand, MatchesExactlyOnly) {
    for (const std::string name :
         {"TTS_STOP", "tts_Stop", " tts_stop", "tts_stop ", "tts_sto", "tts_stopp", "tts",
          "pemi_devtools", "pemi_private_window", "pemi_set_options", "",
          "tolvo_signin_forget_here_", "plugin:app|version"}) {
        EXPECT_EQ(app::find_command(name), nullptr) << '"' << name << '"';
    }
}

}  // namespace
