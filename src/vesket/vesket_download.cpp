/*
 * Keeps the store's download in a slot that holds its path, announced size and received bytes.
 * Begin and chunk pass the slot's cell to the common download steps, while cancel and the install
 * take the path out under the lock, so only one of them gets the file.
 */
#include "vesket/vesket_download.h"

#include <unistd.h>

#include <utility>

#include "main/common/download_folder.h"
#include "main/common/download_steps.h"

namespace app {

CommandOutcome vesket_begin(VesketSlot& slot, std::string_view filename,
                            std::optional<std::uint64_t> total) {
    return begin_download(*slot.cell, kVesketFolderName, filename, total);
}

CommandOutcome vesket_chunk(VesketSlot& slot, std::string_view data) {
    const auto counts = append_chunk(*slot.cell, data);
    if (!counts) {
        return fail(counts.error());
    }
    return ok_count(counts->received);
}

CommandOutcome vesket_cancel(VesketSlot& slot) {
    auto lock = lock_slot(slot);
    if (!lock) {
        return fail(lock.error());
    }
    // Takes the path and clears it in one step, so a second cancel finds none and deletes nothing.
    if (const auto path = std::exchange((*lock)->path, std::nullopt)) {
        (void)::unlink(path->c_str());
    }
    (*lock)->total = 0;
    (*lock)->received = 0;
    return ok_null();
}

std::expected<std::filesystem::path, std::string> take_complete_download(VesketSlot& slot) {
    // Filled under the lock but checked after it is released, so the file tests do not hold up
    // other commands.
    DownloadSlot taken;
    {
        auto lock = lock_slot(slot);
        if (!lock) {
            return std::unexpected(lock.error());
        }
        taken.path = std::exchange((*lock)->path, std::nullopt);
        taken.total = (*lock)->total;
        taken.received = (*lock)->received;
    }
    if (!taken.path) {
        return std::unexpected(std::string("no download in progress"));
    }
    // The file itself, never a link: only the plain file that the chunks were written to
    // may go on to the install, which for a Debian package runs as root.
    const std::optional<std::uint64_t> size = regular_file_size(*taken.path);
    // A total of 0 means no size was announced: 500 received bytes in a 500-byte file pass with
    // total 0, but with total 800 the file is deleted.
    if (!size || *size == 0 || *size != taken.received ||
        (taken.total != 0 && taken.total != taken.received)) {
        (void)::unlink(taken.path->c_str());
        return std::unexpected(std::string("incomplete download"));
    }
    return std::move(*taken.path);
}

}  // namespace app
