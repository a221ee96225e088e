// A request body arrives whole whether it is in memory, trickles in through a pollable stream,
// or comes from a stream that cannot be polled.
#include <fcntl.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/internal/json_body.h"
#include "shell/internal/request_body.h"

namespace {

using shell::AdoptedRef;
using shell::detail::read_request_body;
using Result = std::expected<std::string, std::string>;

// Runs the default main loop until `done` is called, at most a few seconds.
std::optional<Result> read_all(AdoptedRef<GInputStream> stream,
                               std::function<void()> while_waiting = {}) {
    // An empty optional means that no answer came before the deadline. A read that failed is a
    // filled optional holding an unexpected value, so callers check both levels.
    std::optional<Result> result;
    read_request_body(std::move(stream), [&](Result r) { result = std::move(r); });
    if (while_waiting) {
        while_waiting();
    }
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!result && g_get_monotonic_time() < deadline) {
        // The iteration must not block: with no event pending, a blocking one would never get back
        // to the deadline check. The one-millisecond sleep keeps the loop from spinning.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return result;
}

AdoptedRef<GInputStream> memory_stream(const std::string& text) {
    // The stream gets its own copy, released with g_free, so it may outlive the text it was made
    // from.
    return AdoptedRef<GInputStream>(g_memory_input_stream_new_from_data(
        g_memdup2(text.data(), text.size()), static_cast<gssize>(text.size()), g_free));
}

TEST(RequestBody, InMemoryIsReadAtOnceWithThePaddingSpare) {
    // From the empty body up to 5u << 20, which is 5242880 bytes.
    for (const std::size_t size : {0u, 2u, 4096u, 5u << 20}) {
        const std::string text(size, 'x');
        std::optional<Result> result;
        // Called directly rather than through read_all, so no main loop turn can help the answer
        // along: the callback has to run inside this call.
        read_request_body(memory_stream(text), [&](Result r) { result = std::move(r); });
        ASSERT_TRUE(result) << "answered before the loop ran, size " << size;
        ASSERT_TRUE(*result) << result->error();
        EXPECT_EQ(**result, text);
        // The padding must be reserved behind the text without counting as part of it, hence
        // capacity minus size.
        EXPECT_GE((*result)->capacity() - (*result)->size(), shell::detail::json_body_padding);
    }
}

TEST(RequestBody, WaitsForAPollableStreamThatWouldBlock) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    write(fds[1], "{\"a\":", 5);
    // TRUE hands the read end to the stream, which closes it. The write end stays with the test.
    auto result = read_all(AdoptedRef<GInputStream>(g_unix_input_stream_new(fds[0], TRUE)), [&] {
        // Answered only once the writer has closed its end.
        for (int i = 0; i < 20; ++i) {
            // These turns let the reader take the first five bytes and meet an empty but still
            // open pipe before the rest is written.
            g_main_context_iteration(nullptr, FALSE);
        }
        write(fds[1], "1}", 2);
        // Closing the write end is what marks the end of the body; without it the read would wait
        // until the deadline.
        close(fds[1]);
    });
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result) << result->error();
    EXPECT_EQ(**result, "{\"a\":1}");
}

TEST(RequestBody, SplicesAStreamThatCannotBePolled) {
    const std::string text(300000, 'y');
    AdoptedRef<GInputStream> plain(
        G_INPUT_STREAM(g_buffered_input_stream_new(memory_stream(text).get())));
    // Guards the premise of the test: a pollable stream here would take the other path.
    ASSERT_FALSE(G_IS_POLLABLE_INPUT_STREAM(plain.get()) &&
                 g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(plain.get())));
    auto result = read_all(std::move(plain));
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result) << result->error();
    EXPECT_EQ(**result, text);
}

TEST(RequestBody, AReadErrorIsAnswered) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[1]);
    // A stream whose descriptor is gone fails its first read.
    AdoptedRef<GInputStream> broken(g_unix_input_stream_new(fds[0], FALSE));
    // The stream was made with FALSE, so it does not own the descriptor and will not close it a
    // second time.
    close(fds[0]);
    auto result = read_all(std::move(broken));
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}

}  // namespace
