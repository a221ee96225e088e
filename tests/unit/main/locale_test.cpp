/*
 * Checks how the locale variables choose a language: is_persian_lang judges one tag,
 * title_is_persian picks the window title, and boot_language yields a two-letter code or nothing.
 * The last two read the same LocaleEnv but treat blanks, the C locale and LANGUAGE differently.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main/locale.h"

namespace {

using app::LocaleEnv;

// The part before the first separator must match a whole code, ignoring case and outer blanks. So
// "fas.utf8" passes, "fars" fails although it begins with "fa", and "-fa" fails because its first
// part is empty.
TEST(IsPersianLang, NamesOfPersian) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"FA", true},     {"fa-IR", true}, {"pes@latin", true}, {"fa_IR.UTF-8", true},
        {"  prs ", true}, {"Per", true},   {"fas.utf8", true},  {"fars", false},
        {"f", false},     {"", false},     {"   ", false},      {"en_US", false},
        {"-fa", false},   {"ofa", false},
    };
    for (const auto& [tag, persian] : cases) {
        EXPECT_EQ(app::is_persian_lang(tag), persian) << '"' << tag << '"';
    }
}

struct TitleCase {
    const char* what;
    // Filled in the order LC_ALL, LC_MESSAGES, LANG, LANGUAGE.
    LocaleEnv env;
    bool persian;
};

// LANGUAGE overrides only a real locale: with LANG "fa_IR.UTF-8", "en:fa" gives English, but with
// LANG "C.UTF-8" or no locale at all it is ignored.
TEST(WindowTitle, ChosenByLocale) {
    const std::optional<std::string> unset;
    const std::vector<TitleCase> cases = {
        {"no locale at all", {}, false},
        {"blank LC_MESSAGES is passed over", {unset, "   ", "fa_IR.UTF-8", unset}, true},
        {"first LANGUAGE entry decides", {unset, unset, "fa_IR.UTF-8", "en:fa"}, false},
        {"empty first LANGUAGE entry skipped", {unset, unset, "en_US.UTF-8", ":prs"}, true},
        {"C locale ignores LANGUAGE", {unset, unset, "C.UTF-8", "fa"}, false},
        {"POSIX locale", {"POSIX", unset, unset, "fa"}, false},
        {"plain C", {"C", unset, "fa_IR.UTF-8", unset}, false},
        {"LANGUAGE alone is no locale", {unset, unset, unset, "fa"}, false},
        {"LC_ALL wins", {"fa_IR", unset, "en_US", unset}, true},
        {"LANGUAGE of blanks leaves the locale", {unset, unset, "fa_IR", " : : "}, true},
        {"trimmed LANGUAGE entry", {unset, unset, "en_US", " fa-IR :en"}, true},
        {"English locale", {unset, unset, "en_US.UTF-8", unset}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::title_is_persian(c.env), c.persian) << c.what;
    }
}

struct BootCase {
    LocaleEnv env;
    std::string language;
};

// Here a C locale gives way to the next variable, so LC_ALL "C" with LANG "en_US.UTF-8" yields
// "en", whereas for the title it settles the matter.
TEST(BootLanguage, FirstTwoLetterLanguage) {
    const std::optional<std::string> unset;
    const std::vector<BootCase> cases = {
        {{"C.UTF-8", unset, "fa_IR.UTF-8", unset}, "fa"},
        {{"C", unset, "en_US.UTF-8", unset}, "en"},
        {{}, ""},
        {{unset, unset, "pt-BR", unset}, "pt"},
        {{unset, unset, "fil_PH", unset}, ""},
        {{unset, "DE_de", "fa_IR", unset}, "de"},
        {{unset, unset, " fa_IR", unset}, ""},  // no trimming: " fa" is three bytes
        {{unset, unset, "sr@latin", unset}, "sr"},
        {{unset, unset, "ja.eucJP", unset}, "ja"},
        {{unset, unset, "", "fa"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::boot_language(c.env), c.language)
            << c.env.lc_all.value_or("-") << ' ' << c.env.lang.value_or("-");
    }
}

}  // namespace
