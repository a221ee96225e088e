#include <gtest/gtest.h>

#include "vesket/vesket_download.h"

namespace {

// A download slot whose mutex an earlier holder left in a failure: every command that needs
// it answers "state poisoned" and changes nothing, the begin's empty file aside.
TEST(PoisonedVesketSlot, EveryCommandAnswersStatePoisoned) {
    app::VesketSlot slot;
    slot.cell->slot = {.path = "/nonexistent/tolvo-vesket/tool.deb", .total = 4, .received = 2};
    slot.cell->poisoned = true;
    EXPECT_EQ(app::vesket_chunk(slot, "aGk=").error(), "state poisoned");
    EXPECT_EQ(app::vesket_cancel(slot).error(), "state poisoned");
    EXPECT_EQ(app::take_complete_download(slot).error(), "state poisoned");
    // The chunk text is decoded first: a bad one is answered before the slot is looked at.
    EXPECT_EQ(app::vesket_chunk(slot, "a-b").error(), "bad base64");
    EXPECT_EQ(slot.cell->slot.path, "/nonexistent/tolvo-vesket/tool.deb");
    EXPECT_EQ(slot.cell->slot.total, 4u);
    EXPECT_EQ(slot.cell->slot.received, 2u);
}

}  // namespace
