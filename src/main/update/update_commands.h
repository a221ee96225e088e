// The self-update commands: the page sends a new installer in base64 chunks into the
// "tolvo-update" download folder, watches "tolvo://update-progress", and on install the
// program starts the installer and ends itself shortly after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/common/child_process.h"
#include "main/common/command_outcome.h"
#include "main/common/command_route.h"
#include "main/update/update_slot.h"
#include "shell/app_handle.h"

namespace app {

inline constexpr std::string_view kUpdateFolderName = "tolvo-update";
inline constexpr std::string_view kUpdateProgressEvent = "tolvo://update-progress";

// -1 when `total` is 0; else received / total × 100 rounded with halves away from zero, at
// most 100.
std::int32_t update_percent(std::uint64_t received, std::uint64_t total);

// The progress event's payload: `received`, `total`, `percent`, in this order.
nlohmann::ordered_json update_progress(std::uint64_t received, std::uint64_t total);

// How a downloaded installer is started, chosen by its name's ending (letter case ignored):
// .exe and .msi run themselves with "/S" "/UPDATE" "/R", an .appimage is made executable and
// runs itself, anything else is handed to xdg-open.
struct InstallerLaunch {
    ProcessSpec process;
    bool make_executable = false;
};
InstallerLaunch installer_launch(const std::filesystem::path& file);

// Receives (received, total) after each chunk.
using ProgressSink = std::function<void(std::uint64_t, std::uint64_t)>;

// The command bodies on the slot; `folder` is the prepared download folder's name in the
// temporary directory. `on_started` runs once the installer has started.
CommandOutcome update_begin(UpdateSlot& slot, std::string_view folder, std::string_view filename,
                            std::optional<std::uint64_t> total);
CommandOutcome update_chunk(UpdateSlot& slot, std::string_view data, const ProgressSink& progress);
CommandOutcome update_install(UpdateSlot& slot, const std::function<void()>& on_started);

// Sends the progress event to every window of the program.
void emit_update_progress(const shell::AppHandle& app, std::uint64_t received, std::uint64_t total);

// Sleeps 0.9 s, then asks the event loop to end the program with status 0 (or ends the
// process with status 0 where the loop no longer runs).
void delayed_exit(shell::AppHandle app);

// tolvo_update_begin, tolvo_update_chunk and tolvo_update_install (all sync).
std::span<const CommandRoute> update_routes();

}  // namespace app
