// Where installed AppImages live: the folder "Applications" of the user's home directory.
#pragma once

#include <filesystem>
#include <optional>

namespace app {

// $HOME joined with "Applications"; absent when HOME is unset or not valid UTF-8.
std::optional<std::filesystem::path> install_folder();

}  // namespace app
