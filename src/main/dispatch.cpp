#include "main/dispatch.h"

#include <array>

#include "main/speech_commands.h"
#include "main/update_commands.h"
#include "main/window_commands.h"

namespace app {
namespace {

// Every command of the program, grouped by the length of its name. A command family plugs in
// by naming its runner here (and including its header above).
constexpr std::array<CommandRoute, 23> kRoutes = {{
    {"tts_stop", run_tts_stop},                      // 8, speech
    {"tts_speak", run_tts_speak},                    // 9, speech
    {"tts_available", run_tts_available},            // 13, speech
    {"tolvo_gate_open", run_gate},                   // 15, window
    {"tolvo_gate_show", run_gate},                   // 15, window
    {"tolvo_app_ready", run_app_ready},              // 15, window
    {"tolvo_window_ctl", run_window_ctl},            // 16, window (async)
    {"tolvo_open_window", run_open_window},          // 17, window (async)
    {"tolvo_signin_mint", nullptr},                  // 17, sign-in (async)
    {"tolvo_update_begin", run_update_begin},        // 18, self-update
    {"tolvo_update_chunk", run_update_chunk},        // 18, self-update
    {"tolvo_vesket_begin", nullptr},                 // 18, Vesket
    {"tolvo_vesket_chunk", nullptr},                 // 18, Vesket
    {"tolvo_signin_state", nullptr},                 // 18, sign-in
    {"tolvo_signin_share", nullptr},                 // 18, sign-in (async)
    {"tolvo_vesket_cancel", nullptr},                // 19, Vesket
    {"tolvo_vesket_launch", nullptr},                // 19, Vesket
    {"tolvo_signin_forget", nullptr},                // 19, sign-in (async)
    {"tolvo_update_install", run_update_install},    // 20, self-update
    {"tolvo_vesket_install", nullptr},               // 20, Vesket (async)
    {"tolvo_open_app_window", run_open_app_window},  // 21, window
    {"tolvo_vesket_installed", nullptr},             // 22, Vesket (async)
    {"tolvo_signin_forget_here", nullptr},           // 24, sign-in (async)
}};

constexpr std::size_t kShortestName = 8;
constexpr std::size_t kLongestName = 24;

constexpr bool routes_grouped_by_length() {
    for (std::size_t i = 0; i < kRoutes.size(); ++i) {
        const std::size_t length = kRoutes[i].name.size();
        if (length < kShortestName || length > kLongestName) {
            return false;
        }
        if (i > 0 && kRoutes[i - 1].name.size() > length) {
            return false;
        }
    }
    return true;
}
static_assert(routes_grouped_by_length());

}  // namespace

const CommandRoute* find_command(std::string_view name) {
    if (name.size() < kShortestName || name.size() > kLongestName) {
        return nullptr;
    }
    for (const CommandRoute& route : kRoutes) {
        if (route.name.size() > name.size()) {
            break;
        }
        if (route.name.size() == name.size() && route.name == name) {
            return &route;
        }
    }
    return nullptr;
}

bool dispatch_command(shell::Invocation& call) {
    const CommandRoute* route = find_command(call.command);
    if (!route || !route->run) {
        return false;
    }
    route->run(call);
    return true;
}

}  // namespace app
