// The speech commands over the desktop's speech tool "spd-say". All run on the main thread;
// the probe and the cancel run block it until those processes end.
#pragma once

#include <optional>
#include <string>

#include "shell/invocation.h"

namespace app {

// "spd-say" when `which spd-say` succeeds, else nothing.
std::optional<std::string> find_speech_engine();

// Runners for the dispatcher (all sync).
void run_tts_stop(shell::Invocation& call);
void run_tts_speak(shell::Invocation& call);
void run_tts_available(shell::Invocation& call);

}  // namespace app
