// A private temporary directory for one test, set as TMPDIR while the test runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace commands_test {

// The constructor points TMPDIR at the new directory and the destructor restores the old value, or
// unsets it if there was none. Copying is deleted, since two objects would remove the same
// directory.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvo-test-XXXXXX");
        // mkdtemp writes the final name over the X's, so it needs a writable buffer.
        path_ = ::mkdtemp(pattern.data());
        const char* old = std::getenv("TMPDIR");
        if (old) {
            old_tmpdir_ = old;
        }
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~TempDir() {
        if (old_tmpdir_) {
            ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code ignored;
        // Owner rights are added back so that removal can enter the directory; errors are ignored
        // because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<std::string> old_tmpdir_;
};

}  // namespace commands_test
