// The Vesket store download in progress, a managed state of the program.
#pragma once

#include "main/common/download_slot.h"

namespace app {

using VesketSlot = ManagedSlot<struct VesketSlotTag>;

}  // namespace app
