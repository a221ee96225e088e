// One command call of a page, as the shell hands it to the program's command handler.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"
#include "shell/window.h"

namespace shell {

using Json = nlohmann::json;
// A JSON body, or the raw bytes of a body of another content type.
using Payload = std::variant<Json, std::vector<std::uint8_t>>;
// Success resolves the page's promise with the value; failure rejects it with the text.
using Reply = std::expected<Json, std::string>;

namespace detail {
struct ResponderState;
}

// Answers one call. Copyable; safe from any thread. Only the first respond() counts; later
// ones are ignored. An answer whose web view is gone is dropped. When the last copy goes
// without an answer, the page is answered with a failure so that its promise never hangs.
class Responder {
public:
    explicit Responder(std::shared_ptr<detail::ResponderState> state);
    void respond(Reply reply) const;
    // Whether an answer was already given.
    bool answered() const;

private:
    std::shared_ptr<detail::ResponderState> state_;
};

struct Invocation {
    std::string command;
    Payload payload;
    WindowHandle window;
    WebviewHandle webview;
    Responder responder;
    AppHandle app;
};

// The program's command handler. Runs on the main thread, one call at a time. Returns false
// when it does not know the command; the shell then answers "Command <name> not found".
using CommandHandler = std::function<bool(Invocation&)>;

}  // namespace shell
