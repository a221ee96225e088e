#include "main/common/download_steps.h"

#include "main/common/base64.h"
#include "main/common/download_folder.h"
#include "main/common/installer_name.h"

namespace app {

CommandOutcome begin_download(SlotCell& cell, std::string_view folder, std::string_view filename,
                              std::optional<std::uint64_t> total) {
    const auto name = installer_file_name(filename);
    if (!name) {
        return fail(name.error());
    }
    const auto dir = prepare_download_folder(folder);
    if (!dir) {
        return fail(dir.error());
    }
    const std::filesystem::path file = *dir / *name;
    if (auto created = create_empty_file(file); !created) {
        return fail(created.error());
    }
    auto lock = lock_slot(cell);
    if (!lock) {
        return fail(lock.error());
    }
    (*lock)->path = file;
    (*lock)->total = total.value_or(0);
    (*lock)->received = 0;
    return ok_text(path_text(file));
}

std::expected<ChunkCounts, std::string> append_chunk(SlotCell& cell, std::string_view data) {
    const auto bytes = decode_base64(data);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    auto lock = lock_slot(cell);
    if (!lock) {
        return std::unexpected(lock.error());
    }
    DownloadSlot& download = **lock;
    if (!download.path) {
        return std::unexpected(std::string("no download in progress"));
    }
    if (auto written = append_to_file(*download.path, *bytes); !written) {
        return std::unexpected(written.error());
    }
    download.received += bytes->size();
    return ChunkCounts{download.received, download.total};
}

}  // namespace app
