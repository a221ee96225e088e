#include "main/common/download_slot.h"

namespace app {

std::expected<SlotLock, std::string> lock_slot(SlotCell& cell) {
    SlotLock lock(cell);
    if (cell.poisoned) {
        return std::unexpected(std::string("state poisoned"));
    }
    return lock;
}

}  // namespace app
