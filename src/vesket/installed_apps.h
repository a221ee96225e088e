// The AppImages in the install folder, as the Vesket store page lists them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace app {

// The version in a file name: the first run of ASCII digits and dots that holds a dot and
// begins with a digit, without the dots at its ends; empty when there is none.
// "Foo-1.2.3-x86_64.AppImage" gives "1.2.3", "App-10.AppImage" gives "10".
std::string app_version(std::string_view file_name);

// The file name without every trailing ".AppImage", in exact case.
std::string_view app_name(std::string_view file_name);

// One InstalledApp: {"key": file name, "location": full path, "name", "version"}, with
// invalid UTF-8 replaced.
nlohmann::json installed_app(const std::filesystem::path& folder, std::string_view file_name);

// The entries of the install folder whose names end in ".appimage" in any ASCII case, in
// the order the system lists them. A missing home or folder gives an empty array, a failing
// listing what was read before it failed.
nlohmann::json list_installed_apps();

}  // namespace app
