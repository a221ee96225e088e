// The record of one download in progress, and the managed slot that holds one for a command
// family (the self-update download, the Vesket store download).
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace app {

struct DownloadSlot {
    std::optional<std::filesystem::path> path;  // absent: no download in progress
    std::uint64_t total = 0;                    // size announced by the page; 0 = unknown
    std::uint64_t received = 0;                 // bytes appended so far
};

// A DownloadSlot behind its mutex. A holder that leaves by an exception may have left the
// fields half changed, so the cell is then marked poisoned and every later lock fails.
struct SlotCell {
    std::mutex mutex;
    DownloadSlot slot;
    bool poisoned = false;  // guarded by `mutex`
};

// The managed state of one command family's download: a distinct type per family (by its
// tag), so each family finds its own slot in the shell's state store. The cell sits on the
// heap so that a slot can be moved into the store before anyone locks it.
template <class FamilyTag>
struct ManagedSlot {
    std::unique_ptr<SlotCell> cell = std::make_unique<SlotCell>();
};

// Holds a cell's mutex for its lifetime and gives access to the slot. It poisons the cell
// when it is destroyed during stack unwinding that began after it was taken.
class SlotLock {
public:
    explicit SlotLock(SlotCell& cell)
        : cell_(&cell), lock_(cell.mutex), exceptions_(std::uncaught_exceptions()) {}
    SlotLock(SlotLock&& other) noexcept = default;
    SlotLock& operator=(SlotLock&&) = delete;
    ~SlotLock() {
        if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
            cell_->poisoned = true;
        }
    }

    DownloadSlot& operator*() const { return cell_->slot; }
    DownloadSlot* operator->() const { return &cell_->slot; }

private:
    SlotCell* cell_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
};

// Takes the cell's mutex; "state poisoned" when an earlier holder failed while holding it.
std::expected<SlotLock, std::string> lock_slot(SlotCell& cell);
template <class FamilyTag>
std::expected<SlotLock, std::string> lock_slot(ManagedSlot<FamilyTag>& slot) {
    return lock_slot(*slot.cell);
}

}  // namespace app
