// The shell's own command groups: "event" (page listeners and events between pages) and
// "app" (the application's identity).
#include <algorithm>

#include "shell/internal/channel.h"

namespace shell::detail {
namespace {

std::string invalid_arg(std::string_view key, std::string_view command, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(why);
}

const Json* member(const Json& args, const char* key) {
    if (!args.is_object()) {
        return nullptr;
    }
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

std::expected<std::string, std::string> event_name(const Json& args, std::string_view command) {
    const Json* value = member(args, "event");
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::unexpected(invalid_arg("event", command, "expected a non-empty string"));
    }
    return value->get<std::string>();
}

// A target is a label, or an object naming one.
std::optional<std::string> target_label(const Json& args) {
    const Json* target = member(args, "target");
    if (!target) {
        return std::nullopt;
    }
    if (target->is_string()) {
        return target->get<std::string>();
    }
    if (const Json* label = member(*target, "label"); label && label->is_string()) {
        return label->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

void deliver_event(AppState& app, const std::string& event, const nlohmann::ordered_json& payload,
                   const std::optional<std::string>& target) {
    std::vector<std::shared_ptr<WindowRecord>> records;
    {
        std::lock_guard lock(app.mutex);
        for (const auto& [label, record] : app.windows) {
            if (!target || label == *target) {
                records.push_back(record);
            }
        }
    }
    for (const auto& record : records) {
        Json handlers = Json::array();
        for (const auto& listener : record->page_listeners) {
            if (listener.event == event) {
                handlers.push_back(listener.handler);
            }
        }
        if (handlers.empty() || !record->webview) {
            continue;
        }
        // Ordered, so that the payload's members keep their order in the text.
        nlohmann::ordered_json message = nlohmann::ordered_json::object();
        message["event"] = event;
        message["payload"] = payload;
        message["handlers"] = handlers;
        const std::string text =
            message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        const std::string literal = Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
        run_script(record->webview, "window.__TL_SHELL_INTERNALS__.dispatch(" + literal + ");");
    }
}

void run_event_group(AppState& app, const std::shared_ptr<WindowRecord>& record,
                     const std::string& command, const Json& args, const Responder& responder) {
    const std::string full = "plugin:event|" + command;
    if (command == "listen") {
        auto event = event_name(args, full);
        if (!event) {
            responder.respond(std::unexpected(event.error()));
            return;
        }
        const Json* handler = member(args, "handler");
        if (!handler || !handler->is_number_unsigned()) {
            responder.respond(std::unexpected(invalid_arg("handler", full, "expected a number")));
            return;
        }
        const std::uint64_t id = app.next_event_id++;
        record->page_listeners.push_back(
            PageListener{id, std::move(*event), handler->get<std::uint64_t>()});
        responder.respond(Json(id));
    } else if (command == "unlisten") {
        auto event = event_name(args, full);
        const Json* id = member(args, "eventId");
        if (!event || !id || !id->is_number_unsigned()) {
            responder.respond(std::unexpected(
                invalid_arg(event ? "eventId" : "event", full, "expected a value")));
            return;
        }
        const auto wanted = id->get<std::uint64_t>();
        std::erase_if(record->page_listeners, [&](const PageListener& l) {
            return l.event_id == wanted && l.event == *event;
        });
        responder.respond(Json(nullptr));
    } else if (command == "emit" || command == "emit_to") {
        auto event = event_name(args, full);
        if (!event) {
            responder.respond(std::unexpected(event.error()));
            return;
        }
        std::optional<std::string> target;
        if (command == "emit_to") {
            target = target_label(args);
            if (!target) {
                responder.respond(
                    std::unexpected(invalid_arg("target", full, "expected a window label")));
                return;
            }
        }
        const Json* payload = member(args, "payload");
        deliver_event(app, *event, payload ? *payload : Json(nullptr), target);
        responder.respond(Json(nullptr));
    } else {
        responder.respond(std::unexpected("Command " + full + " not found"));
    }
}

void run_app_group(AppState& app, const std::string& command, const Responder& responder) {
    const ShellConfig& config = app.config;
    if (command == "name") {
        responder.respond(Json(config.name));
    } else if (command == "version") {
        responder.respond(Json(config.version));
    } else if (command == "identifier") {
        responder.respond(Json(config.identifier));
    } else if (command == "shell_version") {
        responder.respond(Json(shell_layer_version));
    } else if (command == "bundle_type") {
        // The program is not told how it was packaged.
        responder.respond(Json(nullptr));
    } else if (command == "supports_multiple_windows") {
        responder.respond(Json(true));
    } else if (command == "register_listener" || command == "remove_listener") {
        // The app group sends no events of its own, so there is nothing to listen for.
        responder.respond(Json(nullptr));
    } else {
        responder.respond(std::unexpected("Command plugin:app|" + command + " not found"));
    }
}

}  // namespace shell::detail
