// The one adapter from GError to the shell's error texts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glib.h>

namespace shell {

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Takes ownership of `error` (may be null) and returns its message, or `fallback` when null.
std::string take_error_text(GError* error, std::string_view fallback = "unknown error");

}  // namespace shell
