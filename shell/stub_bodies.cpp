// Placeholder bodies so that users of the public headers link while the layer is written.
#include <cstdio>
#include <cstdlib>

#include "shell/app.h"
#include "shell/main_thread.h"
#include "shell/runtime.h"

namespace shell {
namespace detail {
struct AppState {};
struct WindowRecord {};
struct ResponderState {};
bool manage_state(AppState&, std::type_index, std::shared_ptr<void>) {
    return false;
}
// Null for every type, which agrees with manage_state storing nothing.
void* find_state(AppState&, std::type_index) {
    return nullptr;
}
}  // namespace detail
namespace {
// Returns std::unexpected and not a full std::expected, so this one function converts to each
// result type used below, whether void, a string or a WindowHandle.
std::unexpected<std::string> todo() {
    return std::unexpected(std::string("not implemented"));
}
}  // namespace
Responder::Responder(std::shared_ptr<detail::ResponderState> state) : state_(std::move(state)) {}
void Responder::respond(Reply) const {}
bool Responder::answered() const {
    return false;
}
WebviewHandle::WebviewHandle(std::shared_ptr<detail::WindowRecord> r) : record_(std::move(r)) {}
std::string WebviewHandle::label() const {
    return {};
}
std::expected<std::string, std::string> WebviewHandle::url() const {
    return todo();
}
std::expected<void, std::string> WebviewHandle::navigate(std::string) const {
    return todo();
}
std::expected<void, std::string> WebviewHandle::clear_all_browsing_data() const {
    return todo();
}
std::expected<void, std::string> WebviewHandle::with_webview(
    std::function<void(WebKitWebView*)>) const {
    // The callback is dropped without being called, so nothing that depends on its effects may be
    // assumed to have happened.
    return todo();
}
WindowHandle::WindowHandle(std::shared_ptr<detail::WindowRecord> r) : record_(std::move(r)) {}
std::string WindowHandle::label() const {
    return {};
}
std::expected<void, std::string> WindowHandle::show() const {
    return todo();
}
std::expected<void, std::string> WindowHandle::close() const {
    return todo();
}
std::expected<void, std::string> WindowHandle::set_focus() const {
    return todo();
}
std::expected<void, std::string> WindowHandle::set_fullscreen(bool) const {
    return todo();
}
std::expected<void, std::string> WindowHandle::maximize() const {
    return todo();
}
std::expected<void, std::string> WindowHandle::unmaximize() const {
    return todo();
}
std::expected<void, std::string> WindowHandle::set_decorations(bool) const {
    return todo();
}
std::expected<void, std::string> WindowHandle::set_size(double, double) const {
    return todo();
}
std::expected<void, std::string> WindowHandle::center() const {
    return todo();
}
std::expected<void, std::string> WindowHandle::on_event(std::function<void(WindowEvent)>) const {
    return todo();
}
WebviewHandle WindowHandle::webview() const {
    // The new handle shares the window's record, so either handle alone keeps it alive.
    return WebviewHandle(record_);
}
AppHandle::AppHandle(std::shared_ptr<detail::AppState> s) : state_(std::move(s)) {}
void AppHandle::exit(int code) const {
    // Ends the process from the calling thread: static destructors run, but objects still on the
    // stack are not destroyed.
    std::exit(code);
}
void AppHandle::emit(std::string, nlohmann::json) const {}
std::optional<WindowHandle> AppHandle::get_window(const std::string&) const {
    return {};
}
std::expected<WindowHandle, std::string> AppHandle::build_window(WindowOptions) const {
    return todo();
}
std::string_view page_api_script() {
    return {};
}
App::App(std::shared_ptr<detail::AppState> s) : state_(std::move(s)) {}
App::~App() = default;
AppHandle App::handle() const {
    return AppHandle(state_);
}
std::expected<App, std::string> build_app(ShellConfig, CommandHandler, SetupStep) {
    // The configuration, command handler and setup step are discarded uncalled.
    return App(std::make_shared<detail::AppState>());
}
int run(App&&) {
    std::fputs("shell: not implemented\n", stderr);
    return 1;
}
namespace main_thread {
bool is_current() {
    return false;
}
bool post(std::function<void()>) {
    return false;
}
std::expected<void, std::string> invoke_void(std::function<void()>) {
    return todo();
}
}  // namespace main_thread
namespace runtime {
void spawn(std::function<void()> task) {
    // The task has finished when spawn returns, so a caller must not hold a plain mutex that the
    // task also locks.
    task();
}
std::expected<void, std::string> run_blocking_void(std::function<void()> job) {
    // The job has to finish before success is returned, as run_blocking then dereferences the
    // optional that the job fills.
    job();
    return {};
}
}  // namespace runtime
}  // namespace shell
