/*
 * Assembles the start-up record in one pass and can run that pass on a dedicated thread with a
 * larger stack. Each fallible step returns early with a description, so a caller gets either a
 * complete record or an error text. The threaded form passes a job record to the thread, joins it,
 * and then either moves the context out or ends the process. Callers of the threaded form
 * therefore never see a failure value.
 */
#include "config/app_context.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "shell/page_api.h"

namespace config {
namespace {

// Lives on the stack of the waiting function. The outer optional says whether the thread stored
// anything, the inner expected whether the build succeeded.
struct ContextJob {
    ContextBuild build;
    std::optional<std::expected<AppContext, std::string>> result;
};

void* run_context_job(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    // No exception may leave a thread start routine; memory exhaustion becomes a failure.
    try {
        job->result = job->build();
    } catch (const std::bad_alloc&) {
        // This handler has to come before the std::exception one, which would also catch bad_alloc
        // and report its what() text instead.
        job->result = std::unexpected(std::string("out of memory"));
    } catch (const std::exception& e) {
        job->result = std::unexpected(std::string(e.what()));
    }
    return nullptr;
}

[[noreturn]] void stop_context_failed(const std::string& why) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n",
                 why.c_str());
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors and need not flush streams, hence the
    // explicit fflush before it.
    std::_Exit(101);
}

}  // namespace

std::expected<AppContext, std::string> build_app_context(LocalAssets assets,
                                                         const Capability& grant) {
    AppContext context;
    context.config = app_config();
    context.assets = std::move(assets);
    auto package = package_info();
    if (!package) {
        return std::unexpected(package.error());
    }
    context.package = std::move(*package);
    context.manifests = all_manifests();
    // The grant is resolved against the manifests already stored in the context, so they must be
    // filled in first.
    auto table = resolve_permission_table(context.manifests, grant);
    if (!table) {
        return std::unexpected("permission table: " + table.error());
    }
    context.permissions = std::move(*table);
    auto icon = compiled_window_icon();
    if (!icon) {
        return std::unexpected(icon.error());
    }
    context.window_icon = std::move(*icon);
    context.global_api_script = std::vector<std::string>{std::string(shell::page_api_script())};
    return context;
}

std::expected<AppContext, std::string> build_app_context(LocalAssets assets) {
    return build_app_context(std::move(assets), app_capability());
}

AppContext run_build_app_context_thread(LocalAssets assets) {
    // std::function needs a copyable callable and calls it as const. Holding the assets through a
    // shared pointer makes copies of the closure cheap and still lets the body move them out. The
    // closure is good for one call, as a second would find the assets moved from.
    auto shared = std::make_shared<LocalAssets>(std::move(assets));
    return run_build_app_context_thread([shared] { return build_app_context(std::move(*shared)); });
}

AppContext run_build_app_context_thread(ContextBuild build) {
    ContextJob job{std::move(build), std::nullopt};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        // The short-circuit means no thread is created when the stack size is refused, so the
        // build never runs on a default-sized stack.
        started = pthread_attr_setstacksize(&attr, kContextThreadStack) == 0 &&
                  pthread_create(&thread, &attr, run_context_job, &job) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::abort();
    }
    // The thread writes into the local job, so this frame must not be left before the join; the
    // join also makes the result visible here.
    pthread_join(thread, nullptr);
    if (!job.result) {
        stop_context_failed("the build thread gave no result");
    }
    if (!*job.result) {
        stop_context_failed(job.result->error());
    }
    // Both layers were checked above, which is what makes the double dereference valid.
    return std::move(**job.result);
}

}  // namespace config
