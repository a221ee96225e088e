/*
 * Checks how text becomes a double-quoted script literal, and how the main window's init script
 * places two such literals before the bridge code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/common/script_quote.h"
#include "main/init_script.h"

namespace {

TEST(QuoteScriptString, EscapesWhatScriptsCannotHoldAsIs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", R"("")"},
        {"https://panel.example/app?a=1&b=2", R"("https://panel.example/app?a=1&b=2")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"it's", R"("it's")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("nul\0x", 5), R"("nul\0x")"},
        {std::string("nul\0"
                     "1",
                     5),
         R"("nul\u{0}1")"},
        {"bell\x07", R"("bell\u{7}")"},
        {"del\x7f", R"("del\u{7f}")"},
        {"e\xcc\x81", R"("e\u{301}")"},         // combining acute accent
        {"\xd8\xa8\xd9\x90", R"("ب\u{650}")"},  // Persian letter with a kasra mark
        {"\xd8\xa7\xd9\x88\xd8\xb1\xd9\x85\xdb\x8c\xd9\x84\xdb\x8c\xd8\xab",
         "\"\xd8\xa7\xd9\x88\xd8\xb1\xd9\x85\xdb\x8c\xd9\x84\xdb\x8c\xd8\xab\""},  // letters as is
        {"zw\xe2\x80\x8cnj", R"("zw\u{200c}nj")"},  // zero-width non-joiner extends
        {"nb\xc2\xa0sp", R"("nb\u{a0}sp")"},        // a space other than U+0020
        {"ls\xe2\x80\xa8", R"("ls\u{2028}")"},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"bad\xff", R"("bad�")"},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(app::quote_script_string(text), quoted);
    }
}

// The globals come first so that they are set when the bridge runs. The bridge is appended
// unquoted, and an empty language still defines its global.
TEST(MainWindowInitScript, GlobalsThenBridge) {
    EXPECT_EQ(app::main_window_init_script("https://p.example/a\"b", "fa", "/*bridge*/"),
              "window.__TL_PANEL_URL=\"https://p.example/a\\\"b\";\n"
              "window.__TL_BOOT_LANG=\"fa\";\n/*bridge*/");
    EXPECT_EQ(app::main_window_init_script("x", "", ""),
              "window.__TL_PANEL_URL=\"x\";\nwindow.__TL_BOOT_LANG=\"\";\n");
}

}  // namespace
