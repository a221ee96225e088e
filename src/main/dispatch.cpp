#include "main/dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "main/speech/speech_commands.h"
#include "main/update/update_commands.h"
#include "main/window/window_commands.h"
#include "shell/runtime.h"
#include "signin/signin_commands.h"
#include "vesket/vesket_commands.h"

namespace app {
namespace {

using RouteTable = std::unordered_map<std::string_view, const CommandRoute*>;

// Every family's routes, gathered once. A name declared twice is a fault of the build.
const RouteTable& routes() {
    static const RouteTable table = [] {
        RouteTable gathered;
        for (const auto family : {window_routes(), speech_routes(), update_routes(),
                                  signin_routes(), vesket_routes()}) {
            for (const CommandRoute& route : family) {
                if (!gathered.emplace(route.name, &route).second) {
                    std::fprintf(stderr, "command %.*s is declared twice\n",
                                 static_cast<int>(route.name.size()), route.name.data());
                    std::abort();
                }
            }
        }
        return gathered;
    }();
    return table;
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

const CommandRoute* find_command(std::string_view name) {
    const auto found = routes().find(name);
    return found == routes().end() ? nullptr : found->second;
}

std::vector<std::string_view> command_names() {
    std::vector<std::string_view> names;
    for (const auto& [name, route] : routes()) {
        names.push_back(name);
    }
    return names;
}

bool dispatch_command(shell::Invocation& call) {
    const CommandRoute* route = find_command(call.command);
    if (!route) {
        return false;
    }
    return std::visit(
        Overloaded{
            [](NotBuilt) { return false; },
            [&call](SyncCommand run) {
                call.responder.respond(run(call));
                return true;
            },
            [&call](AsyncCommand run) {
                auto body = run(call);
                if (!body) {
                    call.responder.respond(fail(std::move(body.error())));
                    return true;
                }
                // The task holds the responder and answers when the body ends; the dispatcher
                // neither waits nor keeps a handle.
                shell::runtime::spawn([responder = call.responder, body = std::move(*body)] {
                    responder.respond(body());
                });
                return true;
            },
        },
        route->run);
}

}  // namespace app
