#include "main/speech_commands.h"

#include <sys/wait.h>

#include "main/child_process.h"
#include "main/command_runner.h"
#include "main/os_error.h"
#include "main/speech_rules.h"
#include "main/text.h"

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

void run_tts_stop(shell::Invocation& call) {
    if (const std::optional<std::string> engine = find_speech_engine()) {
        cancel_speech(*engine);
    }
    answer_now(call, ok_null());
}

void run_tts_speak(shell::Invocation& call) {
    const CommandArgs args = args_of(call);
    auto text = read_string(args, "text");
    if (!text) {
        return answer_now(call, fail(text.error()));
    }
    auto lang = read_optional_string(args, "lang");
    if (!lang) {
        return answer_now(call, fail(lang.error()));
    }
    auto rate = read_optional_f32(args, "rate");
    if (!rate) {
        return answer_now(call, fail(rate.error()));
    }
    answer_now(call, speak(*text, *lang, rate->value_or(1.0f)));
}

void run_tts_available(shell::Invocation& call) {
    if (!speech_available) {
        speech_available = find_speech_engine().has_value();
    }
    answer_now(call, ok_flag(*speech_available));
}

}  // namespace app
