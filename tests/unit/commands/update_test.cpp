/*
 * Tests the self-update from progress figures to starting the installer. The fixture drives one
 * UpdateSlot through begin, chunk and install, in the order a download takes, and records the
 * progress reports and successful starts. Files are written below a private TMPDIR, so tests can
 * change or delete them between the steps. Failures are checked by exact text and by what they
 * leave untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "main/common/os_error.h"
#include "main/update/update_commands.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using commands_test::TempDir;

TEST(UpdatePercent, RoundsHalvesAwayAndStopsAt100) {
    // An unknown total of 0 gives -1. 994 of 1000 is 99.4 and gives 99, while 995 is 99.5 and
    // gives 100. The UINT64_MAX row would overflow if the received count were multiplied by 100 in
    // 64 bits.
    const struct {
        std::uint64_t received, total;
        std::int32_t percent;
    } cases[] = {
        {0, 0, -1},        {12345, 0, -1},  {0, 1000, 0},     {4, 1000, 0},
        {5, 1000, 1},      {994, 1000, 99}, {995, 1000, 100}, {1000, 1000, 100},
        {1200, 1000, 100}, {1, 3, 33},      {2, 3, 67},       {UINT64_MAX, 1, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::update_percent(c.received, c.total), c.percent)
            << c.received << "/" << c.total;
    }
}

TEST(UpdateProgress, MembersInTheirOrder) {
    // The dumped text is compared, not the parsed value, because equal objects would hide a change
    // in the order of members.
    EXPECT_EQ(app::update_progress(5, 1000).dump(), R"({"received":5,"total":1000,"percent":1})");
    EXPECT_EQ(app::update_progress(7, 0).dump(), R"({"received":7,"total":0,"percent":-1})");
}

TEST(InstallerLaunch, ChosenByTheNameEnding) {
    using Args = std::vector<std::string>;
    // The upper-case ".EXE" shows that the ending is matched without regard to case. A .deb is
    // handed to xdg-open, a bare name that needs the path search; the others are started by their
    // own path.
    const struct {
        const char* file;
        const char* program;
        Args args;
        bool search_path;
        bool make_executable;
    } cases[] = {
        {"/t/u/Setup.EXE", "/t/u/Setup.EXE", {"/S", "/UPDATE", "/R"}, false, false},
        {"/t/u/x.msi", "/t/u/x.msi", {"/S", "/UPDATE", "/R"}, false, false},
        {"/t/u/Tolvo.AppImage", "/t/u/Tolvo.AppImage", {}, false, true},
        {"/t/u/tolvo.deb", "xdg-open", {"/t/u/tolvo.deb"}, true, false},
    };
    for (const auto& c : cases) {
        const app::InstallerLaunch launch = app::installer_launch(c.file);
        EXPECT_EQ(launch.process.program, c.program) << c.file;
        EXPECT_EQ(launch.process.args, c.args) << c.file;
        EXPECT_EQ(launch.process.search_path, c.search_path) << c.file;
        EXPECT_TRUE(launch.process.quiet) << c.file;
        EXPECT_EQ(launch.make_executable, c.make_executable) << c.file;
    }
}

// The self-update bodies on a fresh slot, with TMPDIR in a private directory.
class UpdateSlotTest : public ::testing::Test {
protected:
    // Declared before the slot, so TMPDIR is set before the slot is built and restored after it is
    // destroyed.
    TempDir tmp;
    app::UpdateSlot slot;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> events;
    // Counts the calls of the callback given to update_install; the tests expect 0 wherever the
    // installer could not be started.
    int started = 0;

    fs::path folder() const { return tmp.path() / "tolvo-update"; }

    app::CommandOutcome begin(std::string_view name, std::optional<std::uint64_t> total) {
        return app::update_begin(slot, app::kUpdateFolderName, name, total);
    }
    app::CommandOutcome chunk(std::string_view data) {
        return app::update_chunk(slot, data, [this](std::uint64_t received, std::uint64_t total) {
            events.emplace_back(received, total);
        });
    }
    app::CommandOutcome install() {
        return app::update_install(slot, [this] { ++started; });
    }
    static std::string read_all(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(UpdateSlotTest, BeginTwiceKeepsTheFirstFileAndRestartsTheCount) {
    const auto first = begin("../x/First Setup.deb", 10);
    ASSERT_TRUE(first) << first.error();
    // The directory part and the space are dropped from the given name, so the file stays inside
    // the download folder.
    EXPECT_EQ(*first, (folder() / "FirstSetup.deb").string());
    ASSERT_EQ(chunk("aGVsbG8="), nlohmann::json(5));

    const auto second = begin("second.deb", std::nullopt);
    ASSERT_TRUE(second) << second.error();
    ASSERT_EQ(chunk("d29y bGQ="), nlohmann::json(5));
    EXPECT_EQ(read_all(folder() / "FirstSetup.deb"), "hello");
    EXPECT_EQ(read_all(folder() / "second.deb"), "world");
    // The second begin resets the received count, so it is 5 again and not 10, and a missing total
    // is reported as 0.
    const decltype(events) expected = {{5, 10}, {5, 0}};
    EXPECT_EQ(events, expected);

    // An empty chunk still reports progress.
    ASSERT_EQ(chunk(""), nlohmann::json(5));
    EXPECT_EQ(events.back(), (std::pair<std::uint64_t, std::uint64_t>{5, 0}));
}

TEST_F(UpdateSlotTest, FailuresTouchNothing) {
    EXPECT_EQ(begin("setup.zip", 1).error(), "unsupported installer kind");
    EXPECT_EQ(begin("...", 1).error(), "bad installer name");
    // Both names are refused before the folder is made.
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_EQ(chunk("aGk=").error(), "no download in progress");
    EXPECT_EQ(install().error(), "no download in progress");

    ASSERT_TRUE(begin("setup.deb", 2));
    EXPECT_EQ(chunk("a-b").error(), "bad base64");
    EXPECT_EQ(chunk("aGk=").value(), 2);
    // One event after two chunks shows that the refused one reported no progress and added nothing
    // to the count.
    EXPECT_EQ(events.size(), 1u);
    // With the file gone, the next chunk must fail instead of creating a new file that lacks the
    // earlier bytes.
    fs::remove(folder() / "setup.deb");
    EXPECT_EQ(chunk("aGk=").error(), "No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(folder() / "setup.deb"));
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(UpdateSlotTest, InstallChecksTheDownload) {
    ASSERT_TRUE(begin("setup.deb", 1000));
    EXPECT_EQ(install().error(), "incomplete download");  // empty file

    // 999 bytes of "x" are 333 groups of "eHh4".
    std::string base64;
    for (int i = 0; i < 333; ++i) {
        base64 += "eHh4";
    }
    ASSERT_EQ(chunk(base64), nlohmann::json(999));
    // The file agrees with the 999 bytes received, but begin() announced 1000. "size mismatch" is
    // about that total, while "incomplete download" covers an empty file or one whose size differs
    // from the received count.
    EXPECT_EQ(install().error(), "size mismatch");

    // The file on disk no longer matches what was received.
    std::ofstream(folder() / "setup.deb", std::ios::trunc) << "";
    EXPECT_EQ(install().error(), "incomplete download");
    // The file now holds 5 bytes, not empty but still not the 999 received.
    std::ofstream(folder() / "setup.deb", std::ios::app) << "extra";
    EXPECT_EQ(install().error(), "incomplete download");
    EXPECT_EQ(started, 0);
}

TEST_F(UpdateSlotTest, AnInstallerThatCannotStartLeavesTheProgramRunning) {
    for (const char* name : {"Setup.exe", "setup.MSI"}) {
        // With no total there is no announced size to check, so install() gets as far as the
        // start. The downloaded file has no execute permission, and these kinds are not made
        // executable, hence the error below.
        ASSERT_TRUE(begin(name, std::nullopt));
        ASSERT_TRUE(chunk("TVo="));
        EXPECT_EQ(install().error(), "Failed to start installer: Permission denied (os error 13)")
            << name;
        // The slot stays as it was, so the install can be tried again.
        EXPECT_EQ(install().error(), "Failed to start installer: Permission denied (os error 13)");
    }
    EXPECT_EQ(started, 0);
}

TEST_F(UpdateSlotTest, AnUnsafeFolderIsRefusedAndNothingWritten) {
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, folder());
    EXPECT_EQ(begin("setup.deb", 3).error(), "download folder is not safe: " + folder().string());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // A begin() that fails leaves no download in the slot, so a later chunk has nowhere to go.
    EXPECT_EQ(chunk("aGk=").error(), "no download in progress");
}

}  // namespace
