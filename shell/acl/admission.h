// Admission of one page command by the resolved permission table, before any handler runs.
// Pure: no GTK, no WebKit, no I/O; the caller writes the log line of a dropped request.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "acl/permission_table.h"

namespace shell::acl {

// Where the request came from, which decides where its page address is taken from.
enum class RequestSource {
    custom_scheme,   // the page address is the request's Origin header
    posted_message,  // the page address is the web view's current address
};

struct AdmissionRequest {
    std::string_view command;  // as sent
    std::string_view webview_label;
    std::string_view window_label;
    RequestSource source = RequestSource::custom_scheme;
    // The Origin header or the web view's address; null when absent.
    const std::string* page_address = nullptr;
    std::string_view invoke_key;  // as received
};

struct AdmissionContext {
    const PermissionTable* table = nullptr;
    std::string_view invoke_key;  // this run's key
    // The local content address, under which pages are local ("app://localhost/").
    std::string_view local_base = "app://localhost/";
    // Custom schemes registered with the shell; their pages are local.
    std::span<const std::string> custom_schemes;
};

// An admitted command, with its route: the program's handler, or a shell group.
struct Admitted {
    bool is_plugin = false;
    std::string group;  // for a "plugin:<group>|<command>" name
    std::string group_command;
};
struct Refused {
    std::string text;  // the page's error answer
};
// A wrong invoke key: no answer at all. `log_line` is safe to write (it holds no key).
struct Dropped {
    std::string log_line;
};

using Admission = std::variant<Admitted, Refused, Dropped>;

Admission admit(const AdmissionRequest& request, const AdmissionContext& context);

// Compares two keys in time that does not depend on where they differ.
bool keys_equal(std::string_view a, std::string_view b);

// The diagnostic line for a request dropped without answer, for the shell's own `reason`.
std::string dropped_log_line(std::string_view command, std::string_view reason);

// The diagnostic line for a request dropped because of a wrong key.
std::string wrong_key_log_line(std::string_view command);

}  // namespace shell::acl
