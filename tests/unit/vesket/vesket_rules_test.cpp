#include <gtest/gtest.h>

#include "vesket/package_install.h"

namespace {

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

}  // namespace
