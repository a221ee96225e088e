#include "main/common/download_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "main/common/file_descriptor.h"
#include "main/common/os_error.h"
#include "main/common/text.h"

namespace app {
namespace {

std::unexpected<std::string> system_error(int error_number) {
    return std::unexpected(os_error_text(error_number));
}

// mkdir that accepts a directory already there (a symbolic link to one included; the final
// check looks at the link itself).
std::expected<void, std::string> make_directory(const std::filesystem::path& dir, mode_t mode) {
    if (::mkdir(dir.c_str(), mode) == 0) {
        return {};
    }
    const int error_number = errno;
    struct stat info {};
    if (error_number == EEXIST && ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return {};
    }
    return system_error(error_number);
}

}  // namespace

std::filesystem::path temp_directory() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

std::expected<void, std::string> make_folder_with_parents(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const std::filesystem::path& part : folder) {
        partial /= part;
        if (partial == partial.root_path()) {
            continue;
        }
        if (auto made = make_directory(partial, 0777); !made) {
            return made;
        }
    }
    return {};
}

std::expected<void, std::string> prepare_download_folder(const std::filesystem::path& folder,
                                                         uid_t owner) {
    // Missing parents as anyone would make them; the download folder itself for this user
    // alone, so that even a umask of 0 leaves it private.
    if (auto made = make_folder_with_parents(folder.parent_path()); !made) {
        return made;
    }
    if (auto made = make_directory(folder, 0700); !made) {
        return made;
    }

    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return system_error(errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != owner || (info.st_mode & S_IWOTH) != 0) {
        return std::unexpected("download folder is not safe: " + path_text(folder));
    }
    return {};
}

std::expected<std::filesystem::path, std::string> prepare_download_folder(std::string_view name) {
    std::filesystem::path folder = temp_directory() / std::filesystem::path(name);
    if (auto ready = prepare_download_folder(folder, ::geteuid()); !ready) {
        return std::unexpected(std::move(ready.error()));
    }
    return folder;
}

std::expected<void, std::string> create_empty_file(const std::filesystem::path& file) {
    const FileDescriptor fd(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return system_error(errno);
    }
    return {};
}

std::expected<void, std::string> append_to_file(const std::filesystem::path& file,
                                                std::span<const std::uint8_t> bytes) {
    const FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        return system_error(errno);
    }
    if (auto written = write_all(fd.get(), bytes); !written) {
        return system_error(written.error());
    }
    return {};
}

std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::string path_text(const std::filesystem::path& path) {
    return to_valid_utf8(path.native());
}

}  // namespace app
