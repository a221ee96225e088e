// The speech commands over the desktop's speech tool "spd-say". All run on the main thread;
// the probe and the cancel run block it until those processes end.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "main/common/command_route.h"

namespace app {

// "spd-say" when `which spd-say` succeeds, else nothing.
std::optional<std::string> find_speech_engine();

// tts_stop, tts_speak and tts_available (all sync).
std::span<const CommandRoute> speech_routes();

}  // namespace app
