/*
 * Checks the lock-guarded download slots: what one holder writes is there for the next, and an
 * exception that escapes a holder's scope turns later locks into errors. Both slot types go
 * through lock_slot, whose result is tested before it is dereferenced.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "main/common/download_slot.h"
#include "main/update/update_slot.h"
#include "vesket/vesket_slot.h"

namespace {

TEST(DownloadSlot, StartsEmptyAndKeepsChanges) {
    app::UpdateSlot slot;
    {
        auto lock = app::lock_slot(slot);
        ASSERT_TRUE(lock.has_value());
        EXPECT_FALSE((*lock)->path.has_value());
        EXPECT_EQ((*lock)->total, 0u);
        EXPECT_EQ((*lock)->received, 0u);
        (*lock)->path = "/tmp/tolvo-update/a.deb";
        (*lock)->received = 7;
    }
    auto again = app::lock_slot(slot);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)->received, 7u);
}

TEST(DownloadSlot, HolderThatFailsPoisonsTheSlot) {
    app::VesketSlot slot;
    try {
        auto lock = app::lock_slot(slot);
        ASSERT_TRUE(lock.has_value());
        (*lock)->received = 3;
        throw std::runtime_error("failed while holding the slot");
    } catch (const std::runtime_error&) {
    }
    const auto lock = app::lock_slot(slot);
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error(), "state poisoned");

    // A lock taken and released inside an unrelated unwinding does not poison.
    app::VesketSlot other;
    // The destructor takes and releases its lock while the exception is already in flight, so
    // std::uncaught_exceptions() is 1 at both ends. In the throw above it rises from 0 to 1 while
    // the lock is held, and only that rise marks a failed holder.
    struct ReleasesDuringUnwind {
        app::VesketSlot* slot;
        ~ReleasesDuringUnwind() {
            auto lock = app::lock_slot(*slot);
            EXPECT_TRUE(lock.has_value());
        }
    };
    try {
        ReleasesDuringUnwind guard{&other};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(app::lock_slot(other).has_value());
}

}  // namespace
