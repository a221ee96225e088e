/*
 * Checks that run_to_end and start_unwaited refuse a program name or argument holding a NUL byte
 * with EINVAL, and that a missing program gives ENOENT from run_to_end. A real run of "test" first
 * shows that an ordinary argument arrives.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "main/common/child_process.h"

namespace {

// The errno of a failed start, or nothing when the process started.
template <class T>
std::optional<int> start_error(const std::expected<T, int>& started) {
    return started ? std::nullopt : std::optional<int>(started.error());
}

TEST(StartProcess, ArgumentsReachTheProgramWholeOrNotAtAll) {
    // "test" answers 0 exactly when its one argument is not empty.
    const auto whole = app::run_to_end({.program = "test", .args = {"x"}, .quiet = true});
    ASSERT_TRUE(whole);
    EXPECT_TRUE(WIFEXITED(*whole) && WEXITSTATUS(*whole) == 0);

    // The explicit length keeps the leading NUL; without it the constructor would stop there and
    // give an empty string. Joined to "a" it makes an argument that a C string would cut to "a".
    const std::string nul("\0x", 2);
    const std::vector<app::ProcessSpec> refused = {
        {.program = "test", .args = {nul}, .quiet = true},
        {.program = "test", .args = {"-n", "a" + nul}, .quiet = true},
        {.program = "te" + nul, .args = {}, .quiet = true},
    };
    for (const app::ProcessSpec& spec : refused) {
        EXPECT_EQ(start_error(app::run_to_end(spec)), EINVAL) << spec.program;
        EXPECT_EQ(start_error(app::start_unwaited(spec)), EINVAL) << spec.program;
    }

    const auto missing =
        app::run_to_end({.program = "/nonexistent/tool", .args = {}, .search_path = false});
    EXPECT_EQ(start_error(missing), ENOENT);
}

}  // namespace
