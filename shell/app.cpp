// Building the application, running it, and the operations of AppHandle.
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/internal/channel.h"
#include "shell/internal/main_thread_control.h"
#include "shell/internal/windows.h"
#include "shell/main_thread.h"

namespace shell {
namespace detail {

bool manage_state(AppState& app, std::type_index type, std::shared_ptr<void> value) {
    std::lock_guard lock(app.mutex);
    return app.states.emplace(type, std::move(value)).second;
}

void* find_state(AppState& app, std::type_index type) {
    std::lock_guard lock(app.mutex);
    auto it = app.states.find(type);
    return it == app.states.end() ? nullptr : it->second.get();
}

void end_loop_when_no_windows(AppState& app) {
    std::lock_guard lock(app.mutex);
    if (app.windows.empty() && app.phase == LoopPhase::running && app.loop) {
        g_main_loop_quit(app.loop);
    }
}

namespace {

[[noreturn]] void stop_now(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// 128 random bits as 32 lower-case hex digits: the run's invoke key and its top-frame key.
std::expected<std::string, std::string> make_secret() {
    unsigned char bits[16];
    std::size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t n = getrandom(bits + got, sizeof bits - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(std::string("no random source for the run's keys: ") +
                                   std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bits) {
        key += digits[b >> 4];
        key += digits[b & 0xf];
    }
    return key;
}

std::string fill_in(std::string script, const std::string& placeholder, const std::string& value) {
    for (auto at = script.find(placeholder); at != std::string::npos;
         at = script.find(placeholder, at + value.size())) {
        script.replace(at, placeholder.size(), value);
    }
    return script;
}

// The global scripts as injected: the invoke key filled in everywhere. A script that takes the
// top-frame key is injected twice, first for the top frame alone with the key, then for every
// frame without it, so that no other frame's copy holds the key and no order of the scripts
// can let another see it.
std::vector<PageScript> page_scripts_for(const std::vector<std::string>& scripts,
                                         const std::string& key, const std::string& top_key) {
    std::vector<PageScript> out;
    for (const auto& script : scripts) {
        std::string with_key = fill_in(script, invoke_key_placeholder, key);
        if (with_key.find(top_frame_key_placeholder) != std::string::npos) {
            out.push_back({fill_in(with_key, top_frame_key_placeholder, top_key), true});
            out.push_back({fill_in(std::move(with_key), top_frame_key_placeholder, ""), false});
        } else {
            out.push_back({std::move(with_key), false});
        }
    }
    return out;
}

}  // namespace
}  // namespace detail

AppHandle::AppHandle(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

void AppHandle::exit(int code) const {
    std::unique_lock lock(state_->mutex);
    if (state_->phase == detail::LoopPhase::ended) {
        lock.unlock();
        detail::stop_now(code);
    }
    state_->exit_requested = code;
    if (state_->phase == detail::LoopPhase::running && state_->loop) {
        g_main_loop_quit(state_->loop);  // safe from any thread
    }
}

void AppHandle::emit(std::string event, nlohmann::ordered_json payload) const {
    auto state = state_;
    main_thread::post([state, event = std::move(event), payload = std::move(payload)] {
        detail::deliver_event(*state, event, payload, std::nullopt);
    });
}

std::optional<WindowHandle> AppHandle::get_window(const std::string& label) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->windows.find(label);
    if (it == state_->windows.end()) {
        return std::nullopt;
    }
    return WindowHandle(it->second);
}

std::expected<WindowHandle, std::string> AppHandle::build_window(WindowOptions options) const {
    auto built = main_thread::invoke([&] { return detail::build_window_now(state_, options); });
    if (!built) {
        return std::unexpected(std::move(built.error()));
    }
    return WindowHandle(std::move(*built));
}

App::App(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}
App::~App() = default;
AppHandle App::handle() const {
    return AppHandle(state_);
}

std::expected<App, std::string> build_app(ShellConfig config, CommandHandler handler,
                                          SetupStep setup) {
    if (config.identifier.empty()) {
        return std::unexpected(std::string("the application has no identifier"));
    }
    auto key = detail::make_secret();
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    auto top_frame_key = detail::make_secret();
    if (!top_frame_key) {
        return std::unexpected(std::move(top_frame_key.error()));
    }
    auto state = std::make_shared<detail::AppState>();
    state->page_scripts = detail::page_scripts_for(config.global_api_scripts, *key, *top_frame_key);
    state->config = std::move(config);
    state->handler = std::move(handler);
    state->setup = std::move(setup);
    state->invoke_key = std::move(*key);
    state->top_frame_key = std::move(*top_frame_key);
    state->custom_schemes = {detail::local_scheme, detail::ipc_scheme};
    return App(std::move(state));
}

int run(App&& app) {
    std::shared_ptr<detail::AppState> state = std::move(app.state_);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("failed to initialise GTK: no display could be opened\n", stderr);
        detail::stop_now(1);
    }
    main_thread::adopt_current_thread();

    if (state->setup) {
        auto done = state->setup(AppHandle(state));
        if (!done) {
            std::fprintf(stderr, "error while running the set-up step: %s\n", done.error().c_str());
            detail::stop_now(1);
        }
    }

    AdoptedRef<GMainLoop> loop(g_main_loop_new(nullptr, FALSE));
    {
        std::lock_guard lock(state->mutex);
        if (!state->exit_requested) {
            state->phase = detail::LoopPhase::running;
            state->loop = loop.get();
        }
    }
    if (state->loop) {
        g_main_loop_run(loop.get());
    }
    int code = 0;
    {
        std::lock_guard lock(state->mutex);
        state->phase = detail::LoopPhase::ended;
        state->loop = nullptr;
        code = state->exit_requested.value_or(0);
    }
    loop.reset();
    main_thread::close();
    detail::destroy_all_windows(*state);
    return code;
}

}  // namespace shell
