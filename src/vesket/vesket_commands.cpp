/*
 * Binds the store page's commands to the functions that do the work. Handlers with arguments read
 * them first and stop at the reader's error; the download commands then work on the one shared
 * VesketSlot. Install and the listing return a body that runs later and moves its slow part to the
 * blocking pool, while the other commands answer directly. A page calls begin, then sends chunks,
 * then installs or cancels.
 */
#include "vesket/vesket_commands.h"

#include "main/common/command_args.h"
#include "shell/runtime.h"
#include "vesket/app_launch.h"
#include "vesket/installed_apps.h"
#include "vesket/package_install.h"
#include "vesket/vesket_download.h"

namespace app {
namespace {

struct BeginArgs {
    std::string filename;
    std::optional<std::uint64_t> total;
};

CommandOutcome run_begin(shell::Invocation& call) {
    ArgReader r(call);
    // Braced initialisers run from left to right, so filename is read before total, and the single
    // test below covers both.
    const BeginArgs args{r.string("filename"), r.opt_u64("total")};
    if (!r) {
        return fail(r.error());
    }
    return vesket_begin(managed_state<VesketSlot>(call), args.filename, args.total);
}

CommandOutcome run_chunk(shell::Invocation& call) {
    ArgReader r(call);
    const std::string data = r.string("data");
    if (!r) {
        return fail(r.error());
    }
    return vesket_chunk(managed_state<VesketSlot>(call), data);
}

CommandOutcome run_cancel(shell::Invocation& call) {
    return vesket_cancel(managed_state<VesketSlot>(call));
}

// The body of tolvo_vesket_install, on the task pool: the slot is held only while the
// download is taken out, and the install itself waits on the blocking pool, so neither the
// main thread nor the download commands wait for the privilege prompt or apt-get.
CommandOutcome install_download(VesketSlot& slot, const std::string& kind) {
    // Once this succeeds the slot is empty: a second install finds no download, and after a failed
    // install the page has to begin again.
    auto download = take_complete_download(slot);
    if (!download) {
        return fail(std::move(download.error()));
    }
    // Two results are nested: the outer one tells whether the blocking call itself worked, the
    // inner one is install_package's own answer, which may be an error too.
    auto installed = shell::runtime::run_blocking<CommandOutcome>(
        [file = std::move(*download), kind] { return install_package(file, kind); });
    if (!installed) {
        return fail(std::move(installed.error()));
    }
    return std::move(*installed);
}

std::expected<AsyncBody, std::string> run_install(shell::Invocation& call) {
    ArgReader r(call);
    std::string kind = r.opt_string("kind").value_or("");
    if (!r) {
        return std::unexpected(r.error());
    }
    // The body runs after this handler has returned, so it takes kind by value and does not touch
    // call. The slot is held by reference and must outlive the body.
    return [&slot = managed_state<VesketSlot>(call), kind = std::move(kind)] {
        return install_download(slot, kind);
    };
}

std::expected<AsyncBody, std::string> run_installed(shell::Invocation&) {
    return [] {
        // Walking the folder can wait on the disk. An unreadable folder still gives an empty
        // array, so the error below concerns the blocking call only.
        auto listed = shell::runtime::run_blocking<nlohmann::json>(list_installed_apps);
        if (!listed) {
            return fail(std::move(listed.error()));
        }
        return CommandOutcome(std::move(*listed));
    };
}

CommandOutcome run_launch(shell::Invocation& call) {
    ArgReader r(call);
    const std::string path = r.string("path");
    if (!r) {
        return fail(r.error());
    }
    return launch_app(path);
}

// vesket_routes hands out a span over this array, which therefore needs static storage. Sync and
// async handlers share the table although their return types differ.
constexpr CommandRoute kRoutes[] = {
    {"tolvo_vesket_begin", run_begin},         {"tolvo_vesket_chunk", run_chunk},
    {"tolvo_vesket_cancel", run_cancel},       {"tolvo_vesket_install", run_install},
    {"tolvo_vesket_installed", run_installed}, {"tolvo_vesket_launch", run_launch},
};

}  // namespace

std::span<const CommandRoute> vesket_routes() {
    return kRoutes;
}

}  // namespace app
