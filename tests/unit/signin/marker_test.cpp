/*
 * Covers the marker that records when the user last signed out, a decimal millisecond stamp in a
 * small text file. Parsing and reading fall back to 0 on bad input instead of reporting an error.
 * Writing reads the old stamp first and stores a later one, so the tests prepare the file by hand,
 * call the writer and then look at the raw bytes or read the stamp back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>

#include "signin/dir.h"
#include "signin/marker.h"
#include "temp_dir.h"

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SignedOutAt, ParsesOneSignedDecimalAfterTrimming) {
    struct Case {
        std::string text;
        std::int64_t value;
    };
    // Zero stands for unusable text, so a result of 0 does not tell a bad marker from a real zero.
    // White space goes only at the ends: " 42 \n" gives 42, while "4 2" gives 0.
    const Case cases[] = {
        {" 42 \n", 42},
        {"+7", 7},
        {"-5", -5},
        {"+", 0},
        {"-", 0},
        {"4 2", 0},
        {"9223372036854775808", 0},  // 2^63
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775809", 0},
        {"", 0},
        {" \t\r\n", 0},
        {"1.5", 0},
        {"+-5", 0},
        {"--5", 0},
        {"++5", 0},
        {"0x10", 0},
        {"12a", 0},
        {"\xC2\xA0"
         "17\xE3\x80\x80",
         17},  // no-break space and ideographic space trimmed
        {"\v8\f", 8},
        {"007", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signin::parse_signed_out_at(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(SignedOutAt, ReadsTheMarkerFileOrZero) {
    TempDir dir;
    const auto marker = dir.path() / "signed-out-at";
    EXPECT_EQ(signin::read_signed_out_at(dir.path()), 0) << "missing file";
    EXPECT_EQ(signin::read_signed_out_at(dir.path() / "no-such-dir"), 0);
    write_file(marker, "");
    EXPECT_EQ(signin::read_signed_out_at(dir.path()), 0) << "empty file";
    write_file(marker, "1700000000000\n");
    EXPECT_EQ(signin::read_signed_out_at(dir.path()), 1700000000000);
    // The digits before the bad byte are not salvaged: the result is 0, not 12.
    write_file(marker, "12\xff\n");
    EXPECT_EQ(signin::read_signed_out_at(dir.path()), 0) << "not UTF-8";
    std::filesystem::remove(marker);
    // A directory in the marker's place makes the read fail even for a user whom file permissions
    // do not stop.
    std::filesystem::create_directory(marker);
    EXPECT_EQ(signin::read_signed_out_at(dir.path()), 0) << "opens but cannot be read";
}

TEST(SignedOutAt, WriteNeverStandsStillOrGoesBack) {
    TempDir dir;
    const auto marker = dir.path() / "signed-out-at";

    const auto before = signin::now_ms();
    signin::write_signed_out_at(dir.path());
    const auto first = signin::read_signed_out_at(dir.path());
    EXPECT_GE(first, before);
    EXPECT_EQ(read_file(marker), std::to_string(first) + "\n");

    // A stamp one hour ahead, 3600000 ms, is what a clock set back leaves behind. The writer then
    // takes the old value plus one instead of the current time, so the stamp still grows.
    const auto hour_ahead = signin::now_ms() + 3'600'000;
    write_file(marker, std::to_string(hour_ahead) + "\n");
    signin::write_signed_out_at(dir.path());
    EXPECT_EQ(read_file(marker), std::to_string(hour_ahead + 1) + "\n");

    // Garbage reads as 0, so the current time wins.
    write_file(marker, "garbage");
    const auto now = signin::now_ms();
    signin::write_signed_out_at(dir.path());
    EXPECT_GE(signin::read_signed_out_at(dir.path()), now);

    // The largest value stays put rather than wrapping to a negative one.
    write_file(marker, "9223372036854775807\n");
    signin::write_signed_out_at(dir.path());
    EXPECT_EQ(read_file(marker), "9223372036854775807\n");
}

TEST(SignedOutAt, WriteIgnoresAMarkerItCannotReadOrWrite) {
    TempDir dir;
    const auto marker = dir.path() / "signed-out-at";
    // The writer returns nothing, so the test can only see that it comes back and leaves the
    // directory in place.
    std::filesystem::create_directory(marker);
    signin::write_signed_out_at(dir.path());
    EXPECT_TRUE(std::filesystem::is_directory(marker));
}

TEST(SignedOutAt, WriteCreatesMissingDirectories) {
    TempDir dir;
    // Two levels are missing, so creating just the last one would not be enough.
    const auto nested = dir.path() / "a" / "b";
    signin::write_signed_out_at(nested);
    EXPECT_GT(signin::read_signed_out_at(nested), 0);
}

}  // namespace
