/*
 * Pins down where the shared sign-in directory lies and what its clock returns. The directory name
 * carries a hash of the home path, and the environment decides the base in front of it, unless an
 * explicit directory replaces both. The expected names are literals, so a change of hash or of
 * precedence shows up here as a different path.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "env_guard.h"
#include "signin/dir.h"

namespace {

using Env = std::optional<std::string>;

// The empty home shows the rule best: with no bytes to mix in, 64-bit FNV-1a stays at its offset
// basis cbf29ce484222325, whose low half is 84222325.
TEST(SigninDir, NameHashesHomeWithLow32BitsOf64BitFnv1a) {
    struct Case {
        std::string home;
        std::string name;
    };
    const Case cases[] = {
        {"", "tolvo-signin-84222325"},
        {"/home/user", "tolvo-signin-09ba673d"},
        {"/root", "tolvo-signin-d5b83f0a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signin::signin_dir_name(c.home), c.name) << c.home;
    }
}

TEST(SigninDir, FollowsTheEnvironment) {
    struct Case {
        const char* what;
        Env signin_dir, runtime_dir, tmpdir, home;
        std::string expected;
    };
    const Case cases[] = {
        {"explicit dir is used as it is", "/x/own", "/run/user/1", "/t", "/home/user", "/x/own"},
        {"empty explicit dir is ignored", "", "/run/user/1", "/t", "/home/user",
         "/run/user/1/tolvo-signin-09ba673d"},
        {"runtime dir is the base", std::nullopt, "/run/user/1", "/t", "/root",
         "/run/user/1/tolvo-signin-d5b83f0a"},
        {"empty runtime dir falls back to TMPDIR", std::nullopt, "", "/t", "/root",
         "/t/tolvo-signin-d5b83f0a"},
        {"no TMPDIR means /tmp", std::nullopt, std::nullopt, std::nullopt, "/home/user",
         "/tmp/tolvo-signin-09ba673d"},
        {"HOME unset hashes no bytes", std::nullopt, "/run/user/1", std::nullopt, std::nullopt,
         "/run/user/1/tolvo-signin-84222325"},
        {"HOME not UTF-8 hashes no bytes", std::nullopt, "/run/user/1", std::nullopt, "/home/\xff",
         "/run/user/1/tolvo-signin-84222325"},
        {"trailing slash of the base is not doubled", std::nullopt, "/run/user/1/", std::nullopt,
         "/root", "/run/user/1/tolvo-signin-d5b83f0a"},
        // The temp-dir rule takes a set TMPDIR even when it is empty, as the other apps do.
        {"empty TMPDIR gives a relative name", std::nullopt, std::nullopt, "", "/root",
         "tolvo-signin-d5b83f0a"},
    };
    for (const auto& c : cases) {
        // The cases tell nullopt, an unset variable, from "", one that is set but empty.
        EnvGuard env;
        env.set("TOLVO_SIGNIN_DIR", c.signin_dir);
        env.set("XDG_RUNTIME_DIR", c.runtime_dir);
        env.set("TMPDIR", c.tmpdir);
        env.set("HOME", c.home);
        EXPECT_EQ(signin::signin_dir().string(), c.expected) << c.what;
    }
}

TEST(SigninDir, NowIsWallClockMilliseconds) {
    // std::time drops the fraction of a second, so the bounds are whole seconds around the call.
    // At 10.7 s they are 10000 and 11000, and 10700 lies between.
    const auto before = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    const auto now = signin::now_ms();
    const auto after = static_cast<std::int64_t>(std::time(nullptr) + 1) * 1000;
    EXPECT_GE(now, before);
    EXPECT_LT(now, after);
}

}  // namespace
