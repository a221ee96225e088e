// The self-update download in progress, a managed state of the program.
#pragma once

#include "main/common/download_slot.h"

namespace app {

using UpdateSlot = ManagedSlot<struct UpdateSlotTag>;

}  // namespace app
