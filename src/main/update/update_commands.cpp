#include "main/update/update_commands.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "main/common/command_args.h"
#include "main/common/download_folder.h"
#include "main/common/download_steps.h"
#include "main/common/os_error.h"
#include "main/common/text.h"

namespace app {
namespace {

// Starts the exit thread. A program that cannot start it ends abnormally: it has already
// started the installer, which expects it to go.
void schedule_exit(const shell::AppHandle& app) {
    try {
        std::thread(delayed_exit, app).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
        std::abort();
    }
}

}  // namespace

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
    if (total == 0) {
        return -1;
    }
    const double percent =
        std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return static_cast<std::int32_t>(std::min(percent, 100.0));
}

nlohmann::ordered_json update_progress(std::uint64_t received, std::uint64_t total) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["received"] = received;
    payload["total"] = total;
    payload["percent"] = update_percent(received, total);
    return payload;
}

InstallerLaunch installer_launch(const std::filesystem::path& file) {
    const std::string name = ascii_lower(path_text(file.filename()));
    const std::string path = file.native();
    if (name.ends_with(".exe") || name.ends_with(".msi")) {
        return {
            {.program = path, .args = {"/S", "/UPDATE", "/R"}, .search_path = false, .quiet = true},
            false};
    }
    if (name.ends_with(".appimage")) {
        return {{.program = path, .args = {}, .search_path = false, .quiet = true}, true};
    }
    return {{.program = "xdg-open", .args = {path}, .search_path = true, .quiet = true}, false};
}

CommandOutcome update_begin(UpdateSlot& slot, std::string_view folder, std::string_view filename,
                            std::optional<std::uint64_t> total) {
    return begin_download(*slot.cell, folder, filename, total);
}

CommandOutcome update_chunk(UpdateSlot& slot, std::string_view data, const ProgressSink& progress) {
    const auto counts = append_chunk(*slot.cell, data);
    if (!counts) {
        return fail(counts.error());
    }
    // The slot is free again before the event goes out.
    if (progress) {
        progress(counts->received, counts->total);
    }
    return ok_count(counts->received);
}

CommandOutcome update_install(UpdateSlot& slot, const std::function<void()>& on_started) {
    DownloadSlot download;
    {
        auto lock = lock_slot(slot);
        if (!lock) {
            return fail(lock.error());
        }
        if (!(*lock)->path) {
            return fail("no download in progress");
        }
        download = **lock;
    }
    const std::filesystem::path& file = *download.path;
    const std::optional<std::uint64_t> size = regular_file_size(file);
    if (!size || *size == 0 || *size != download.received) {
        return fail("incomplete download");
    }
    if (download.total != 0 && download.total != download.received) {
        return fail("size mismatch");
    }

    const InstallerLaunch launch = installer_launch(file);
    if (launch.make_executable) {
        (void)::chmod(file.c_str(), 0755);
    }
    if (auto started = start_unwaited(launch.process); !started) {
        return fail("Failed to start installer: " + os_error_text(started.error()));
    }
    if (on_started) {
        on_started();
    }
    return ok_text(path_text(file));
}

void emit_update_progress(const shell::AppHandle& app, std::uint64_t received,
                          std::uint64_t total) {
    app.emit(std::string(kUpdateProgressEvent), update_progress(received, total));
}

void delayed_exit(shell::AppHandle app) {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    app.exit(0);
}

namespace {

struct BeginArgs {
    std::string filename;
    std::optional<std::uint64_t> total;
};

CommandOutcome run_update_begin(shell::Invocation& call) {
    ArgReader r(call);
    const BeginArgs args{r.string("filename"), r.opt_u64("total")};
    if (!r) {
        return fail(r.error());
    }
    return update_begin(managed_state<UpdateSlot>(call), kUpdateFolderName, args.filename,
                        args.total);
}

CommandOutcome run_update_chunk(shell::Invocation& call) {
    ArgReader r(call);
    const std::string data = r.string("data");
    if (!r) {
        return fail(r.error());
    }
    return update_chunk(managed_state<UpdateSlot>(call), data,
                        [app = call.app](std::uint64_t received, std::uint64_t total) {
                            emit_update_progress(app, received, total);
                        });
}

CommandOutcome run_update_install(shell::Invocation& call) {
    return update_install(managed_state<UpdateSlot>(call),
                          [app = call.app] { schedule_exit(app); });
}

constexpr CommandRoute kRoutes[] = {
    {"tolvo_update_begin", run_update_begin},
    {"tolvo_update_chunk", run_update_chunk},
    {"tolvo_update_install", run_update_install},
};

}  // namespace

std::span<const CommandRoute> update_routes() {
    return kRoutes;
}

}  // namespace app
