// The Vesket store's download: the page sends a package in base64 chunks into the
// "tolvo-vesket" folder of the temporary directory, and either cancels it or hands it to the
// install, which takes it out of the slot.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/common/command_outcome.h"
#include "vesket/vesket_slot.h"

namespace app {

inline constexpr std::string_view kVesketFolderName = "tolvo-vesket";

// tolvo_vesket_begin: a fresh empty download file named after `filename`; answers its path.
CommandOutcome vesket_begin(VesketSlot& slot, std::string_view filename,
                            std::optional<std::uint64_t> total);

// tolvo_vesket_chunk: appends one base64 chunk; answers the bytes received so far.
CommandOutcome vesket_chunk(VesketSlot& slot, std::string_view data);

// tolvo_vesket_cancel: forgets the download and deletes its file; null, with or without one.
CommandOutcome vesket_cancel(VesketSlot& slot);

// The first step of the install: takes the download out of the slot (which has none
// afterwards, whatever follows) and checks that the file is complete: a plain file whose
// size is not 0 and equals the bytes received, and the announced size when there was one.
// An incomplete file is deleted ("incomplete download").
std::expected<std::filesystem::path, std::string> take_complete_download(VesketSlot& slot);

}  // namespace app
