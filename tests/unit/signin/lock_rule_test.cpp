/*
 * Checks when a lock counts as abandoned, given only its modification time and the current time,
 * with no lock file touched.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "signin/lock.h"

namespace {

using namespace std::chrono_literals;

TEST(LockStaleness, StrictlyMoreThanTwentySecondsByModificationTime) {
    const auto now = std::chrono::system_clock::now();
    struct Case {
        std::chrono::nanoseconds age;
        bool stale;
    };
    const Case cases[] = {
        {0ns, false}, {19s, false},  {20s, false},  {20s + 1ns, true},
        {21s, true},  {-1ns, false}, {-60s, false}, {24h, true},
    };
    for (const auto& c : cases) {
        // A negative age puts the modification time in the future: -60s gives now + 60s, which
        // still counts as fresh.
        const auto mtime =
            now - std::chrono::duration_cast<std::chrono::system_clock::duration>(c.age);
        EXPECT_EQ(signin::is_stale_lock(mtime, now), c.stale) << c.age.count() << " ns";
    }
}

}  // namespace
