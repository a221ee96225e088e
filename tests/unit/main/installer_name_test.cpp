/*
 * Runs installer_file_name over a table of proposed names and compares the cleaned name or the
 * error text. The rows fix the path stripping, the dropped characters, the trimmed dots, the
 * accepted endings and the length limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/common/installer_name.h"

namespace {

struct NameCase {
    std::string proposed;
    std::string expected;  // the cleaned name, or the error text
    bool ok;
};

// Only the part after the last slash or backslash counts: "a/b\c/..x!y.deb" leaves "..x!y.deb",
// then loses "!" and the outer dots to give "xy.deb". "..deb" trims to "deb", which has no ending
// left.
TEST(InstallerFileName, CleansAndChecksNames) {
    const std::string long_stem(124, 'a');
    const std::vector<NameCase> cases = {
        {"Tool_1.0.AppImage", "Tool_1.0.AppImage", true},
        {"../../dir/My Tool 2.AppImage", "MyTool2.AppImage", true},
        {"a/b/Tool_1.0.AppImage", "Tool_1.0.AppImage", true},
        {"C:\\Users\\x\\Setup.EXE", "Setup.EXE", true},
        {"dir/pkg.deb", "pkg.deb", true},
        {"...pkg.msi...", "pkg.msi", true},
        {"a/b\\c/..x!y.deb", "xy.deb", true},
        {"dir/", "bad installer name", false},
        {"", "bad installer name", false},
        {"....", "bad installer name", false},
        {"\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd9\x87", "bad installer name", false},
        {"..deb", "unsupported installer kind", false},
        {"\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd9\x87.deb", "unsupported installer kind",
         false},
        {"notes.txt", "unsupported installer kind", false},
        {"tool.appimage.zip", "unsupported installer kind", false},
        {long_stem + ".deb", long_stem + ".deb", true},      // 128 bytes
        {long_stem + "a.deb", "bad installer name", false},  // 129 bytes
        {long_stem + "a.deb/", "bad installer name", false},
    };
    for (const auto& c : cases) {
        const auto name = app::installer_file_name(c.proposed);
        ASSERT_EQ(name.has_value(), c.ok) << c.proposed;
        // The assertion above has matched has_value to ok, so each branch reads the side that is
        // present.
        EXPECT_EQ(c.ok ? *name : name.error(), c.expected) << c.proposed;
    }
}

}  // namespace
