/*
 * Tests the file helpers behind a download: the temporary directory, the private download folder,
 * creating and appending to the file, and the error and path texts. The tests work on real files
 * inside a TempDir, which also points TMPDIR there, so a folder given by name alone lands in it.
 * Failures are compared by their exact text, mostly built with os_error_text().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "main/common/download_folder.h"
#include "main/common/os_error.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using commands_test::TempDir;

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OsErrorText, DescriptionThenNumber) {
    EXPECT_EQ(app::os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(app::os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(TempDirectory, TmpdirElseTmp) {
    {
        TempDir tmp;
        EXPECT_EQ(app::temp_directory(), tmp.path());
    }
    const char* saved = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer be valid once the variable
    // is changed. It is put back below for the tests that run later in this process.
    const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::unsetenv("TMPDIR");
    EXPECT_EQ(app::temp_directory(), fs::path("/tmp"));
    if (old) {
        ::setenv("TMPDIR", old->c_str(), 1);
    }
}

TEST(PrepareDownloadFolder, CreatesMissingParentsAndAcceptsItsOwnFolder) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "a" / "b" / "tolvo-update";
    ASSERT_TRUE(app::prepare_download_folder(folder, ::geteuid()));
    EXPECT_TRUE(fs::is_directory(folder));
    // The folder itself is private, whatever the umask.
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Again, with the folder already there.
    EXPECT_TRUE(app::prepare_download_folder(folder, ::geteuid()));

    // This form takes a bare name, puts it under the temporary directory and returns the full
    // path.
    const auto named = app::prepare_download_folder("tolvo-vesket");
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(*named, tmp.path() / "tolvo-vesket");
}

TEST(PrepareDownloadFolder, RefusesAFolderThatIsNotThisUsersOwn) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "tolvo-update";
    const std::string unsafe = "download folder is not safe: " + folder.string();

    // Someone else's folder (the owner check, with another user id asked for).
    ASSERT_TRUE(app::prepare_download_folder(folder, ::geteuid()));
    // Asking for another user id exercises the owner check without changing the owner of the
    // folder, which would need privileges.
    EXPECT_EQ(app::prepare_download_folder(folder, ::geteuid() + 1).error(), unsafe);

    // Writable by others.
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(app::prepare_download_folder(folder, ::geteuid()).error(), unsafe);
    // The folder is removed after each case so that the next one meets just its own obstacle. For
    // the symbolic link, remove() deletes the link and not its target.
    fs::remove(folder);

    // A symbolic link to a directory of ours.
    fs::create_directory(tmp.path() / "elsewhere");
    fs::create_directory_symlink(tmp.path() / "elsewhere", folder);
    EXPECT_EQ(app::prepare_download_folder(folder, ::geteuid()).error(), unsafe);
    fs::remove(folder);

    // A plain file in its place.
    std::ofstream(folder) << "x";
    // A plain file gives the system's EEXIST text rather than the "not safe" text of the cases
    // above.
    EXPECT_EQ(app::prepare_download_folder(folder, ::geteuid()).error(),
              app::os_error_text(EEXIST));
}

TEST(MakeFolderWithParents, MakesWhatIsMissingAndStopsAtAFile) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "home" / "user" / "Applications";
    ASSERT_TRUE(app::make_folder_with_parents(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(app::make_folder_with_parents(folder));

    std::ofstream(tmp.path() / "plain") << "x";
    // The parent "plain" is a file, so no folder can be made below it, and the error is EEXIST.
    EXPECT_EQ(app::make_folder_with_parents(tmp.path() / "plain" / "Applications").error(),
              app::os_error_text(EEXIST));
}

TEST(DownloadFiles, CreateTruncatesAppendNeverCreates) {
    TempDir tmp;
    const fs::path file = tmp.path() / "setup.deb";
    const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};

    // Appending before the file exists must fail and leave no file behind, so a download whose
    // file has vanished is not silently begun again in the middle.
    EXPECT_EQ(app::append_to_file(file, bytes).error(), app::os_error_text(ENOENT));
    EXPECT_FALSE(fs::exists(file));

    ASSERT_TRUE(app::create_empty_file(file));
    ASSERT_TRUE(app::append_to_file(file, bytes));
    ASSERT_TRUE(app::append_to_file(file, bytes));
    EXPECT_EQ(read_all(file), "abcabc");
    ASSERT_TRUE(app::create_empty_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(DownloadFiles, SymbolicLinksAreNotFollowed) {
    TempDir tmp;
    const fs::path target = tmp.path() / "victim";
    std::ofstream(target) << "keep";
    const fs::path link = tmp.path() / "setup.deb";
    fs::create_symlink(target, link);

    // ELOOP is what open() gives for a final symbolic link under O_NOFOLLOW. The target's content
    // is read afterwards to show that it was neither truncated nor extended.
    EXPECT_EQ(app::create_empty_file(link).error(), app::os_error_text(ELOOP));
    EXPECT_EQ(app::append_to_file(link, std::vector<std::uint8_t>{'x'}).error(),
              app::os_error_text(ELOOP));
    EXPECT_EQ(read_all(target), "keep");
}

TEST(PathText, InvalidUtf8BecomesReplacementCharacters) {
    // The literal is split because "b" is a hexadecimal digit and would otherwise be taken into
    // the escape. The single invalid byte becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(app::path_text("/tmp/a\xFF"
                             "b"),
              "/tmp/a\xEF\xBF\xBD"
              "b");
}

}  // namespace
