// Reads a scheme request's body to its end on the main thread's loop, never blocking it.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include <gio/gio.h>

#include "shell/gobject_ptr.h"

namespace shell::detail {

// The whole body, or the text of the read error. The body keeps spare capacity for the JSON
// parser to read it in place.
using BodyDone = std::function<void(std::expected<std::string, std::string>)>;

// Calls `done` once, on the main thread: at once when the body is already in memory, else when
// the last byte has arrived.
void read_request_body(AdoptedRef<GInputStream> stream, BodyDone done);

}  // namespace shell::detail
