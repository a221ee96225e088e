// The folders and files of downloads that pages send in chunks (self-update, Vesket). The
// folders sit in the shared temporary directory, so each is checked to be this user's own
// before anything is written into it: another local user must not be able to plant or swap
// a file that is later started or installed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The system temporary directory: $TMPDIR when set, else "/tmp".
std::filesystem::path temp_directory();

// Creates `folder` and its missing parents, mode 0777 before the umask. A folder that is
// already there (or a symbolic link to one) is fine. Answers the system's error text.
std::expected<void, std::string> make_folder_with_parents(const std::filesystem::path& folder);

// Creates `folder` with its missing parents and checks it: a real directory (not a symbolic
// link), owned by `owner`, not writable by others. Answers the system's error text, or
// "download folder is not safe: <folder>".
std::expected<void, std::string> prepare_download_folder(const std::filesystem::path& folder,
                                                         uid_t owner);

// The folder `name` of the temporary directory, prepared for this process's effective user.
std::expected<std::filesystem::path, std::string> prepare_download_folder(std::string_view name);

// Creates `file` empty (or truncates it), mode 0666 before the umask. A symbolic link in its
// place is not followed.
std::expected<void, std::string> create_empty_file(const std::filesystem::path& file);

// Appends all of `bytes` to the existing `file` (never creating it, never following a
// symbolic link). Bytes written before a failure stay in the file.
std::expected<void, std::string> append_to_file(const std::filesystem::path& file,
                                                std::span<const std::uint8_t> bytes);

// The size of the regular file `file`, when it can be read; a symbolic link is not followed,
// so a link (or anything else that is not a plain file) has no size.
std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& file);

// A path as text for the page: bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace app
