// The desktop's language as the program sees it: the main window's title by locale and the
// two-letter boot language handed to the panel page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The locale variables; a variable that is unset or not valid UTF-8 is absent.
struct LocaleEnv {
    std::optional<std::string> lc_all;
    std::optional<std::string> lc_messages;
    std::optional<std::string> lang;
    std::optional<std::string> language;
};

LocaleEnv read_locale_env();

// True when the language tag or locale name names Persian ("fa", "fas", "per", "pes", "prs").
bool is_persian_lang(std::string_view tag);

// Whether the window title is the Persian form, for the given locale variables.
bool title_is_persian(const LocaleEnv& env);

// The main window title: the Persian or the English panel title, by the environment.
std::string window_title_for_locale();

// The first of LC_ALL, LC_MESSAGES and LANG whose language part is exactly two bytes,
// lower-cased; empty when none is.
std::string boot_language(const LocaleEnv& env);

}  // namespace app
