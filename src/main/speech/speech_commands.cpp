#include "main/speech/speech_commands.h"

#include <sys/wait.h>

#include "main/common/child_process.h"
#include "main/common/command_args.h"
#include "main/common/os_error.h"
#include "main/common/text.h"
#include "main/speech/speech_rules.h"

namespace app {
namespace {

constexpr const char* kSpeechEngine = "spd-say";

// The probe's answer of the first tts_available, kept for the whole process. Read and
// written on the main thread only.
std::optional<bool> speech_available;

// Ends whatever the speech service is saying; its outcome is not looked at.
void cancel_speech(const std::string& engine) {
    (void)run_to_end({.program = engine, .args = {"-C"}, .search_path = true, .quiet = false});
}

CommandOutcome speak(const std::string& text, const std::optional<std::string>& lang, float rate) {
    const std::optional<std::string> engine = find_speech_engine();
    if (!engine) {
        return fail("no tts backend");
    }
    const std::string_view cut = first_scalars(text, kLongestUtterance);
    if (trim_white_space(cut).empty()) {
        return ok_null();
    }
    cancel_speech(*engine);
    const ProcessSpec spec{
        .program = *engine,
        .args = speak_arguments(cut, lang ? std::optional<std::string_view>(*lang) : std::nullopt,
                                rate),
        .search_path = true,
        .quiet = true};
    if (auto started = start_unwaited(spec); !started) {
        return fail(os_error_text(started.error()));
    }
    return ok_null();
}

}  // namespace

std::optional<std::string> find_speech_engine() {
    const auto status = run_to_end(
        {.program = "which", .args = {kSpeechEngine}, .search_path = true, .quiet = true});
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
        return std::string(kSpeechEngine);
    }
    return std::nullopt;
}

namespace {

CommandOutcome run_tts_stop(shell::Invocation&) {
    if (const std::optional<std::string> engine = find_speech_engine()) {
        cancel_speech(*engine);
    }
    return ok_null();
}

struct SpeakArgs {
    std::string text;
    std::optional<std::string> lang;
    std::optional<float> rate;
};

CommandOutcome run_tts_speak(shell::Invocation& call) {
    ArgReader r(call);
    const SpeakArgs args{r.string("text"), r.opt_string("lang"), r.opt_f32("rate")};
    if (!r) {
        return fail(r.error());
    }
    return speak(args.text, args.lang, args.rate.value_or(1.0f));
}

CommandOutcome run_tts_available(shell::Invocation&) {
    if (!speech_available) {
        speech_available = find_speech_engine().has_value();
    }
    return ok_flag(*speech_available);
}

constexpr CommandRoute kRoutes[] = {
    {"tts_stop", run_tts_stop},
    {"tts_speak", run_tts_speak},
    {"tts_available", run_tts_available},
};

}  // namespace

std::span<const CommandRoute> speech_routes() {
    return kRoutes;
}

}  // namespace app
