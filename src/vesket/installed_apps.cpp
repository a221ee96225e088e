/*
 * Lists the install folder by file names alone: list_installed_apps picks the entries, and
 * installed_app shapes each into JSON, with the name and version parsed from the file name.
 */
#include "vesket/installed_apps.h"

#include <dirent.h>

#include <memory>
#include <optional>

#include "main/common/download_folder.h"
#include "main/common/text.h"
#include "vesket/install_folder.h"

namespace app {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_version_character(char c) {
    return is_digit(c) || c == '.';
}

// unique_ptr does not call its deleter on null, so a failed opendir closes nothing.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::string app_version(std::string_view file_name) {
    // The pieces between the characters that are neither digits nor dots.
    std::size_t start = 0;
    while (start < file_name.size()) {
        std::size_t end = start;
        while (end < file_name.size() && is_version_character(file_name[end])) {
            ++end;
        }
        const std::string_view piece = file_name.substr(start, end - start);
        // The dot may belong to the suffix: in "App-10.AppImage" the run is "10.", which passes
        // and is trimmed to "10". In "v.5-2.0b" the run ".5" fails for its leading dot, and "2.0"
        // is taken.
        if (!piece.empty() && is_digit(piece.front()) && piece.contains('.')) {
            // It begins with a digit, so only its end can hold dots to remove.
            return std::string(piece.substr(0, piece.find_last_not_of('.') + 1));
        }
        // end stands on a separator or at the end of the name, so start moves on in each round and
        // the loop finishes.
        start = end + 1;
    }
    return {};
}

std::string_view app_name(std::string_view file_name) {
    constexpr std::string_view kSuffix = ".AppImage";
    // "A.AppImage.AppImage" becomes "A", but "a.appimage" keeps its ending although the listing
    // accepts it.
    while (file_name.ends_with(kSuffix)) {
        file_name.remove_suffix(kSuffix.size());
    }
    return file_name;
}

nlohmann::json installed_app(const std::filesystem::path& folder, std::string_view file_name) {
    // The name and version come from this cleaned text, since nlohmann::json throws when it
    // serialises invalid UTF-8.
    const std::string key = to_valid_utf8(file_name);
    return {
        {"key", key},
        {"location", path_text(folder / file_name)},
        {"name", std::string(app_name(key))},
        {"version", app_version(key)},
    };
}

nlohmann::json list_installed_apps() {
    nlohmann::json apps = nlohmann::json::array();
    const std::optional<std::filesystem::path> folder = install_folder();
    if (!folder) {
        return apps;
    }
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder->c_str()));
    if (!dir) {
        return apps;
    }
    // readdir answers null at the end and on an error alike: either ends the walk.
    while (const dirent* entry = ::readdir(dir.get())) {
        // Points into the entry, which the next readdir may overwrite, so it is used only within
        // this round.
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (ascii_lower(name).ends_with(".appimage")) {
            apps.push_back(installed_app(*folder, name));
        }
    }
    return apps;
}

}  // namespace app
