#include "shell/gerror.h"

namespace shell {

std::string take_error_text(GError* error, std::string_view fallback) {
    GErrorPtr owned(error);
    if (!owned || !owned->message) {
        return std::string(fallback);
    }
    return owned->message;
}

}  // namespace shell
