/*
 * Routes a finished download by its kind: an AppImage is copied into the install folder here,
 * while a Debian package is handed to apt-get through pkexec. The order within each route decides
 * whether the download survives a failure, because it is deleted only after the copy succeeded or
 * pkexec ended. A non-zero status from pkexec is still an answer, carried in "exit"; error texts
 * are for steps that could not be done.
 */
#include "vesket/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "main/common/child_process.h"
#include "main/common/download_folder.h"
#include "main/common/file_descriptor.h"
#include "main/common/os_error.h"
#include "main/common/text.h"
#include "vesket/install_folder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Copies the contents of `from` into `to`, created or truncated; `to` first takes the
// permission bits of `from`. The download is read without following a link. Fails with the
// errno of the step that failed.
std::expected<void, int> copy_contents(const fs::path& from, const fs::path& to) {
    // With O_NOFOLLOW the open fails when the last part of the path is a link. O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const FileDescriptor source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0) {
        return std::unexpected(errno);
    }
    // Keeps the nine permission bits only, so a set-user-ID bit is not carried over: 04755 gives
    // 0755.
    const mode_t mode = info.st_mode & 0777;
    const FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    // open applies the mode only to a file it creates, and reduced by the umask; fchmod sets it
    // exactly, on an existing file as well.
    if (target.get() < 0 || ::fchmod(target.get(), mode) != 0) {
        return std::unexpected(errno);
    }
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got == 0) {
            return {};
        }
        if (got < 0) {
            // A read interrupted by a signal before it got data is repeated, not reported as a
            // failure.
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno);
        }
        if (auto written = write_all(target.get(), {buffer.data(), static_cast<std::size_t>(got)});
            !written) {
            return written;
        }
    }
}

CommandOutcome install_appimage(const fs::path& download) {
    const std::optional<fs::path> folder = install_folder();
    if (!folder) {
        return fail("no home");
    }
    if (auto made = make_folder_with_parents(*folder); !made) {
        return fail(made.error());
    }
    const fs::path name = download.filename();
    // filename() is empty for a path that ends in a slash, and "." or ".." would name the folder
    // or its parent, not a file in it.
    if (name.empty() || name == "." || name == "..") {
        return fail("bad name");
    }
    const fs::path installed = *folder / name;
    if (auto copied = copy_contents(download, installed); !copied) {
        return fail(os_error_text(copied.error()));
    }
    (void)::unlink(download.c_str());
    struct stat info {};
    // The copy has the download's permissions, so the execute bits are added here. The download is
    // already gone by now, and a failure leaves the copy in place.
    if (::stat(installed.c_str(), &info) != 0 || ::chmod(installed.c_str(), 0755) != 0) {
        return fail(os_error_text(errno));
    }
    return nlohmann::json{{"exit", 0}, {"path", path_text(installed)}};
}

CommandOutcome install_debian(const fs::path& download) {
    // apt-get takes an argument as a local file only when it holds a slash; a bare name would be
    // looked up as a package.
    const ProcessSpec apt_get{.program = "pkexec",
                              .args = {"apt-get", "install", "-y", download.native()},
                              .search_path = true,
                              .quiet = false};
    const auto status = run_to_end(apt_get);
    if (!status) {
        return fail(os_error_text(status.error()));
    }
    // pkexec ran, whatever it answered: the download has served its purpose.
    (void)::unlink(download.c_str());
    // WEXITSTATUS means something only after a normal exit: status 100 gives 100, a child killed
    // by a signal gives -1.
    return nlohmann::json{{"exit", WIFEXITED(*status) ? WEXITSTATUS(*status) : -1}};
}

}  // namespace

PackageKind package_kind(const fs::path& download, std::string_view kind) {
    const std::string path = ascii_lower(path_text(download));
    // Tested first, so "tool.deb" sent with the kind "appimage" takes the AppImage route.
    if (path.ends_with(".appimage") || ascii_lower(kind) == "appimage") {
        return PackageKind::AppImage;
    }
    if (path.ends_with(".deb")) {
        return PackageKind::Debian;
    }
    return PackageKind::Unknown;
}

CommandOutcome install_package(const fs::path& download, std::string_view kind) {
    switch (package_kind(download, kind)) {
        case PackageKind::AppImage:
            return install_appimage(download);
        case PackageKind::Debian:
            return install_debian(download);
        case PackageKind::Unknown:
            break;
    }
    return fail("unknown package kind");
}

}  // namespace app
