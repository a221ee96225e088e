#include <gtest/gtest.h>

#include <string>

#include "tolvo_settings.h"
#include "vesket/app_launch.h"
#include "vesket/installed_apps.h"
#include "vesket/package_install.h"

namespace {

TEST(AppVersion, FirstDottedPieceThatBeginsWithADigit) {
    const struct {
        const char* file;
        const char* version;
    } cases[] = {
        {"Foo-1.2.3-x86_64.AppImage", "1.2.3"},
        {"App-10.AppImage", "10"},  // "10" and the suffix's dot
        {"My.App.AppImage", ""},    // its dotted pieces begin with the dot
        {"Tool-beta2.0.AppImage", "2.0"},
        {"Tool-2-x.AppImage", ""},  // "2" holds no dot
        {"v1..2...AppImage", "1..2"},
        {"a.1.b-3.4.AppImage", "3.4"},  // ".1." begins with a dot
        {"1.0", "1.0"},
        {"tool.AppImage", ""},
        {"", ""},
        {"\xD9\xA1.\xD9\xA2-7.AppImage", "7"},  // Arabic-Indic digits are no digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::app_version(c.file), c.version) << c.file;
    }
}

TEST(AppName, EveryExactCaseSuffixGoes) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"Foo-1.2.3-x86_64.AppImage", "Foo-1.2.3-x86_64"},
        {"Twice.AppImage.AppImage", "Twice"},
        {"OTHER.APPIMAGE", "OTHER.APPIMAGE"},
        {"mixed.appimage.AppImage", "mixed.appimage"},
        {".AppImage", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::app_name(c.file), c.name) << c.file;
    }
}

TEST(InstalledApp, KeysInOrderAndInvalidBytesReplaced) {
    EXPECT_EQ(app::installed_app("/h/Applications", "Foo-1.2.3-x86_64.AppImage").dump(),
              R"({"key":"Foo-1.2.3-x86_64.AppImage","location":"/h/Applications/)"
              R"(Foo-1.2.3-x86_64.AppImage","name":"Foo-1.2.3-x86_64","version":"1.2.3"})");
    EXPECT_EQ(app::installed_app("/h/A", "b\xFF.AppImage")["key"], "b\xEF\xBF\xBD.AppImage");
}

TEST(PackageKind, ByThePathThenTheKindForAppImagesOnly) {
    using app::PackageKind;
    const struct {
        const char* path;
        const char* kind;
        PackageKind expected;
    } cases[] = {
        {"/t/tolvo-vesket/Tool.APPIMAGE", "", PackageKind::AppImage},
        {"/t/tolvo-vesket/tool.deb", "AppImage", PackageKind::AppImage},
        {"/t/tolvo-vesket/tool.deb", "aPPIMAGE", PackageKind::AppImage},
        {"/t/tolvo-vesket/tool.DEB", "", PackageKind::Debian},
        {"/t/tolvo-vesket/tool.deb", "rpm", PackageKind::Debian},
        {"/t/tolvo-vesket/setup.exe", "", PackageKind::Unknown},
        {"/t/tolvo-vesket/setup.msi", "deb", PackageKind::Unknown},  // kind never picks Debian
        {"/t/tolvo-vesket/setup.exe", "appimage", PackageKind::AppImage},
        {"/t/tolvo-vesket/tool.deb", "appimage ", PackageKind::Debian},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::package_kind(c.path, c.kind), c.expected) << c.path << " " << c.kind;
    }
}

TEST(LaunchNameTest, QuotesStrippedThenPlatformNameInAnyCase) {
    const std::string persian(tolvo::settings::platform_name_fa);
    const struct {
        std::string path;
        std::string stripped;
        bool tolvo;
    } cases[] = {
        {"\"/opt/tolvo/app\"", "/opt/tolvo/app", true},
        {"\"\"/home/u/Applications/TOLVO-Chat.AppImage\"",
         "/home/u/Applications/TOLVO-Chat.AppImage", true},
        {"/home/u/ToLvO apps/run", "/home/u/ToLvO apps/run", true},
        {"/home/u/" + persian + "/run", "/home/u/" + persian + "/run", true},
        {"/home/u/Applications/Other.AppImage", "/home/u/Applications/Other.AppImage", false},
        {"/home/u/tol\"vo", "/home/u/tol\"vo", false},            // an inner quote stays
        {"/home/u/T\xC3\x96LVO", "/home/u/T\xC3\x96LVO", false},  // Ö is no o
        {"\"\"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::strip_double_quotes(c.path), c.stripped) << c.path;
        EXPECT_EQ(app::names_tolvo_program(app::strip_double_quotes(c.path)), c.tolvo) << c.path;
    }
}

}  // namespace
