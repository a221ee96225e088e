#include "main/common/os_error.h"

#include <cstring>

namespace app {

std::string os_error_text(int error_number) {
    char buffer[256];
    // The GNU strerror_r answers a pointer that need not be `buffer`.
    const char* description = strerror_r(error_number, buffer, sizeof buffer);
    std::string text = description ? description : "Unknown error";
    text += " (os error " + std::to_string(error_number) + ")";
    return text;
}

}  // namespace app
