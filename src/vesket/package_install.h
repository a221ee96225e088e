// Installs a complete Vesket download: an AppImage is copied into the install folder and
// made executable; a Debian package is installed by "pkexec apt-get install -y". Runs on the
// blocking pool: the privilege prompt and apt-get may take as long as the user needs.
#pragma once

#include <filesystem>
#include <string_view>

#include "main/common/command_outcome.h"

namespace app {

enum class PackageKind { AppImage, Debian, Unknown };

// By the download's path in ASCII lower case: ".appimage" (or `kind` "appimage" in any ASCII
// case) is an AppImage, else ".deb" a Debian package. `kind` never selects the Debian route.
PackageKind package_kind(const std::filesystem::path& download, std::string_view kind);

// Answers an InstallResult, {"exit": 0, "path": <installed file>} for an AppImage and
// {"exit": <apt-get's status, -1 after a signal>} for a Debian package, or an error text.
// The download is deleted once it was copied into place or pkexec has run for it; it is kept
// when the AppImage route fails before or during the copy, when pkexec cannot start, and for
// an unknown kind.
CommandOutcome install_package(const std::filesystem::path& download, std::string_view kind);

}  // namespace app
