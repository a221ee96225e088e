#include "main/locale.h"

#include <array>
#include <cstdlib>

#include <glib.h>

#include "main/common/text.h"
#include "tolvo_settings.h"

namespace app {
namespace {

std::optional<std::string> read_text_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !g_utf8_validate(value, -1, nullptr)) {
        return std::nullopt;
    }
    return std::string(value);
}

// The language part of a tag: everything before the first of the given separators.
std::string_view language_part(std::string_view tag, std::string_view separators) {
    return tag.substr(0, tag.find_first_of(separators));
}

// The first of LC_ALL, LC_MESSAGES and LANG that is not blank, trimmed.
std::optional<std::string_view> chosen_locale(const LocaleEnv& env) {
    for (const auto* variable : {&env.lc_all, &env.lc_messages, &env.lang}) {
        if (variable->has_value()) {
            const std::string_view trimmed = trim_white_space(**variable);
            if (!trimmed.empty()) {
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

// The first non-blank entry of LANGUAGE, trimmed.
std::optional<std::string_view> first_language_entry(const LocaleEnv& env) {
    if (!env.language) {
        return std::nullopt;
    }
    std::string_view rest = trim_white_space(*env.language);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = trim_white_space(rest.substr(0, colon));
        if (!entry.empty()) {
            return entry;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace

LocaleEnv read_locale_env() {
    return {read_text_variable("LC_ALL"), read_text_variable("LC_MESSAGES"),
            read_text_variable("LANG"), read_text_variable("LANGUAGE")};
}

bool is_persian_lang(std::string_view tag) {
    const std::string prefix = ascii_lower(language_part(trim_white_space(tag), "-.@_"));
    constexpr std::array<std::string_view, 5> kPersian = {"fa", "fas", "per", "pes", "prs"};
    for (const std::string_view name : kPersian) {
        if (prefix == name) {
            return true;
        }
    }
    return false;
}

bool title_is_persian(const LocaleEnv& env) {
    const std::optional<std::string_view> locale = chosen_locale(env);
    if (!locale) {
        return false;
    }
    if (*locale == "C" || *locale == "POSIX" || locale->starts_with("C.")) {
        return false;
    }
    if (const std::optional<std::string_view> entry = first_language_entry(env)) {
        return is_persian_lang(*entry);
    }
    return is_persian_lang(*locale);
}

std::string window_title_for_locale() {
    return std::string(title_is_persian(read_locale_env()) ? tolvo::settings::panel_title_fa
                                                           : tolvo::settings::panel_title_en);
}

std::string boot_language(const LocaleEnv& env) {
    for (const auto* variable : {&env.lc_all, &env.lc_messages, &env.lang}) {
        if (!variable->has_value()) {
            continue;
        }
        const std::string language = unicode_lower(language_part(**variable, "_.-@"));
        if (language.size() == 2) {
            return language;
        }
    }
    return {};
}

}  // namespace app
