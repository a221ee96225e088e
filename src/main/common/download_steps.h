// The download steps that both families (self-update, Vesket) share: begin records a fresh
// empty file in the family's slot, and each chunk appends its decoded bytes to that file.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "main/common/command_outcome.h"
#include "main/common/download_slot.h"

namespace app {

// Cleans `filename`, prepares the temporary directory's folder `folder`, creates the file
// there empty (truncating one of that name) and only then takes the slot to record it with
// `total` (0 when absent) and nothing received. An earlier download is forgotten, its file
// left where it is. Answers the file's full path as text.
CommandOutcome begin_download(SlotCell& cell, std::string_view folder, std::string_view filename,
                              std::optional<std::uint64_t> total);

struct ChunkCounts {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
};

// Decodes one base64 chunk and appends it to the slot's file, holding the slot throughout;
// the file is opened for this chunk only and never created. `received` grows only when every
// byte was written. Answers the counts after the chunk.
std::expected<ChunkCounts, std::string> append_chunk(SlotCell& cell, std::string_view data);

}  // namespace app
