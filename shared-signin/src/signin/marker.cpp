/*
 * Reads and rewrites a small text file holding one decimal number. Reading runs from read_all
 * through a UTF-8 check into parse_signed_out_at, and a failure on that path becomes 0, so a
 * caller cannot tell a missing marker from a damaged one. Writing first reads the old value the
 * same way, because the new number depends on it. The two steps are separate, which is why the
 * device lock has to span both.
 */
#include "signin/marker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "signin/dir.h"
#include "signin/text.h"

namespace signin {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::filesystem::path marker_path(const std::filesystem::path& dir) {
    return dir / "signed-out-at";
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const auto written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            // An interrupted write took no bytes, so the same data is offered again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The whole file, or none when it cannot be opened or read (a directory in its place, an I/O
// error). Plain reads, as a stream would throw on a read error.
std::optional<std::string> read_all(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the file; a negative count here is a real error, and the text read so
        // far is dropped.
        if (got <= 0) {
            ::close(fd);
            return got == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::int64_t parse_signed_out_at(std::string_view text) {
    text = trim_white_space(text);
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    // "+-5" fails here, as its remainder "-5" holds a non-digit. Past this test `text` is not
    // empty, so front() below is valid.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
        return 0;
    }
    // from_chars takes a leading '-' but no '+'.
    const std::string_view number = text.front() == '-' ? text : digits;
    std::int64_t value = 0;
    const auto* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    // 9223372036854775808 is one past the range: from_chars reports an error and the result is 0.
    return error == std::errc() && stop == end ? value : 0;
}

std::int64_t read_signed_out_at(const std::filesystem::path& dir) {
    const auto text = read_all(marker_path(dir));
    if (!text || !is_valid_utf8(*text)) {
        return 0;
    }
    return parse_signed_out_at(*text);
}

void write_signed_out_at(const std::filesystem::path& dir) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);

    const std::int64_t previous = read_signed_out_at(dir);
    // Adding 1 to the largest value would overflow, so it stays. Otherwise, with 1000 stored and
    // the clock at 900, 1001 is written; at 5000, 5000 is.
    const std::int64_t next =
        previous == std::numeric_limits<std::int64_t>::max() ? previous : previous + 1;
    const std::string content = std::to_string(std::max(now_ms(), next)) + "\n";

    const int fd = ::open(marker_path(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    write_all(fd, content);  // a failed write is ignored: the sign-out itself still stands
    ::close(fd);
}

}  // namespace signin
