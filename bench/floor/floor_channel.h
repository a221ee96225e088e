// The floor program's command channel: the least WebKitGTK needs to answer a page's calls
// over a custom scheme and over a script message handler with reply. It answers three calls,
// the ones the benchmark pages make: `noop` (null), `text_length` (the byte length of the
// string `text`) and `result` (handed to the program, answered null).
#pragma once

#include <functional>
#include <string>

#include <webkit2/webkit2.h>

namespace floor_program {

// Receives the arguments of a `result` call as JSON text, and whether they report a failure.
using ResultSink = std::function<void(const std::string& json, bool failed)>;

// Serves POST ipc://localhost/<command> on `context`: the request body is read at once and
// answered with the JSON value (200) or an error text as a JSON string (400).
void register_ipc_scheme(WebKitWebContext* context, const ResultSink* sink);

// Gives the pages of `manager`'s web views the page shim and the message handler with reply.
void add_page_channel(WebKitUserContentManager* manager, const ResultSink* sink);

}  // namespace floor_program
