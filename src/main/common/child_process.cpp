#include "main/common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <glib.h>

extern char** environ;

namespace app {
namespace {

// Owns the spawn attribute and file-action records.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void reap(GPid pid, gint, gpointer) {
    g_spawn_close_pid(pid);
}

}  // namespace

std::expected<pid_t, int> start_process(const ProcessSpec& spec) {
    // A NUL byte would silently cut the text the program receives; such an argument cannot
    // be passed at all.
    if (spec.program.find('\0') != std::string::npos ||
        std::ranges::any_of(spec.args, [](const std::string& arg) {
            return arg.find('\0') != std::string::npos;
        })) {
        return std::unexpected(EINVAL);
    }
    std::vector<char*> argv;
    argv.reserve(spec.args.size() + 2);
    argv.push_back(const_cast<char*>(spec.program.c_str()));
    for (const std::string& arg : spec.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (spec.quiet) {
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // The child starts with no blocked signals and SIGPIPE at its default, whatever the
    // threads of this process have set up for themselves.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int failed = spec.search_path ? posix_spawnp(&pid, spec.program.c_str(), &setup.actions,
                                                       &setup.attributes, argv.data(), environ)
                                        : posix_spawn(&pid, spec.program.c_str(), &setup.actions,
                                                      &setup.attributes, argv.data(), environ);
    if (failed != 0) {
        return std::unexpected(failed);
    }
    return pid;
}

std::expected<int, int> run_to_end(const ProcessSpec& spec) {
    const auto pid = start_process(spec);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    int status = 0;
    while (waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::unexpected(errno);
        }
    }
    return status;
}

std::expected<void, int> start_unwaited(const ProcessSpec& spec) {
    const auto pid = start_process(spec);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    g_child_watch_add(*pid, reap, nullptr);
    return {};
}

}  // namespace app
